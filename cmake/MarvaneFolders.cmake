# The folders and what each may include, stated once: the build's include
# paths and link dependencies (marvane_library, marvane_program) and the
# include checks of tests/layering are both made from it.
#
# The folders, bottom to top: a folder may include the folders before it and
# its own. Folders joined by "+" stand side by side: neither includes the other.
set(MARVANE_FOLDER_ORDER core text ui ports serial capture terminal+firmware trace sim cli+app)
# Folders whose root holds widgets. A folder whose root has none (text, cli)
# includes no widget folder's root.
set(MARVANE_WIDGET_FOLDERS ui ports capture terminal firmware app)
# Folders that include nothing of the product but their own.
set(MARVANE_SELF_CONTAINED_FOLDERS sim)
# Qt headers a platform folder may include: the port listing is Qt Serial
# Port's (and only its port information; no event loop, no widget).
set(MARVANE_PLATFORM_QT_HEADERS QSerialPortInfo)
#
# Inside a folder the layers, a unit each: <folder>/protocol (standard C++
# only; includes protocol units only), <folder>/platform (the operating
# system's calls; protocol and platform units, no Qt), and the folder's root
# <folder> (Qt; anything its folder may include). sim/model is the
# simulator's protocol layer: the terminal as a pure engine.

# The layer of a unit: protocol, platform or root.
function(marvane_unit_layer out unit)
    if(unit MATCHES "/(protocol|model)$")
        set(${out} protocol PARENT_SCOPE)
    elseif(unit MATCHES "/platform$")
        set(${out} platform PARENT_SCOPE)
    else()
        set(${out} root PARENT_SCOPE)
    endif()
endfunction()

# The rank of a folder in MARVANE_FOLDER_ORDER (side-by-side folders share one).
function(marvane_folder_rank out folder)
    set(rank 0)
    foreach(level IN LISTS MARVANE_FOLDER_ORDER)
        string(REPLACE "+" ";" members "${level}")
        if(folder IN_LIST members)
            set(${out} ${rank} PARENT_SCOPE)
            return()
        endif()
        math(EXPR rank "${rank} + 1")
    endforeach()
    message(FATAL_ERROR "folder ${folder} is not in MARVANE_FOLDER_ORDER")
endfunction()

# Sets `out` to TRUE when unit `user` may include the headers of unit `used`.
function(marvane_may_use out user used)
    string(REGEX REPLACE "/.*" "" user_folder "${user}")
    string(REGEX REPLACE "/.*" "" used_folder "${used}")
    marvane_unit_layer(user_layer ${user})
    marvane_unit_layer(used_layer ${used})
    set(allowed FALSE)
    if(user STREQUAL used)
        set(allowed TRUE)
    elseif(user_folder STREQUAL used_folder)
        # Inside a folder: root over platform over protocol.
        set(order protocol platform root)
        list(FIND order ${user_layer} user_at)
        list(FIND order ${used_layer} used_at)
        if(used_at LESS user_at)
            set(allowed TRUE)
        endif()
    elseif(NOT user_folder IN_LIST MARVANE_SELF_CONTAINED_FOLDERS)
        marvane_folder_rank(user_rank ${user_folder})
        marvane_folder_rank(used_rank ${used_folder})
        if(used_rank LESS user_rank)
            set(allowed TRUE)
            if(user_layer STREQUAL "protocol" AND NOT used_layer STREQUAL "protocol")
                set(allowed FALSE)
            elseif(user_layer STREQUAL "platform" AND used_layer STREQUAL "root")
                set(allowed FALSE)
            elseif(used_layer STREQUAL "root" AND used_folder IN_LIST MARVANE_WIDGET_FOLDERS
                   AND NOT user_folder IN_LIST MARVANE_WIDGET_FOLDERS)
                set(allowed FALSE)
            endif()
        endif()
    endif()
    set(${out} ${allowed} PARENT_SCOPE)
endfunction()

# The target of a unit: marvane_ and the unit with "_" for "/".
function(marvane_unit_target out unit)
    string(REPLACE "/" "_" name "marvane_${unit}")
    set(${out} ${name} PARENT_SCOPE)
endfunction()

# Gives `target`, whose sources are unit `unit`, an include path holding
# exactly its own unit and the units it uses (and the units those use, whose
# headers theirs include): build/include/<target>/ with a symbolic link per
# unit into the source tree. The project root is on no include path, so an
# include of any other unit fails to compile. Links what it uses.
function(marvane_admit target unit)
    set(uses ${ARGN})
    set(units ${unit})
    foreach(used IN LISTS uses)
        marvane_may_use(allowed ${unit} ${used})
        if(NOT allowed)
            message(FATAL_ERROR "${target} (${unit}) may not use ${used}: see MARVANE_FOLDER_ORDER")
        endif()
        marvane_unit_target(used_target ${used})
        if(NOT TARGET ${used_target})
            message(FATAL_ERROR "${target} uses ${used}, whose target ${used_target} is not declared yet")
        endif()
        get_target_property(used_units ${used_target} MARVANE_UNITS)
        list(APPEND units ${used_units})
        target_link_libraries(${target} PUBLIC ${used_target})
    endforeach()
    list(REMOVE_DUPLICATES units)
    list(SORT units)
    set_property(TARGET ${target} PROPERTY MARVANE_UNITS ${units})

    set(root ${CMAKE_BINARY_DIR}/include/${target})
    file(REMOVE_RECURSE ${root})
    # A folder's root unit admits the whole folder, its layers included.
    foreach(admitted IN LISTS units)
        if(NOT admitted MATCHES "/")
            file(MAKE_DIRECTORY ${root})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${admitted} ${root}/${admitted} SYMBOLIC)
        endif()
    endforeach()
    foreach(admitted IN LISTS units)
        string(REGEX REPLACE "/.*" "" folder "${admitted}")
        if(admitted MATCHES "/" AND NOT folder IN_LIST units)
            get_filename_component(parent ${root}/${admitted} DIRECTORY)
            file(MAKE_DIRECTORY ${parent})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${admitted} ${root}/${admitted} SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} PRIVATE ${root})
endfunction()

# A static library of one unit:
#   marvane_library(UNIT <unit> SOURCES files... [USES units...] [LIBS libraries...])
# Its name is marvane_<unit> with "_" for "/"; LIBS are outside libraries
# (Qt, threads), linked publicly.
function(marvane_library)
    cmake_parse_arguments(L "" "UNIT" "SOURCES;USES;LIBS" ${ARGN})
    marvane_unit_target(name ${L_UNIT})
    add_library(${name} STATIC ${L_SOURCES})
    if(L_LIBS)
        target_link_libraries(${name} PUBLIC ${L_LIBS})
    endif()
    marvane_admit(${name} ${L_UNIT} ${L_USES})
    set_property(GLOBAL APPEND PROPERTY MARVANE_LIBRARIES ${name})
endfunction()

# A program whose main is in unit <unit>; it links that unit's library and
# the units it names besides:
#   marvane_program(NAME <name> UNIT <unit> SOURCES files... [USES units...])
function(marvane_program)
    cmake_parse_arguments(P "" "NAME;UNIT" "SOURCES;USES" ${ARGN})
    add_executable(${P_NAME} ${P_SOURCES})
    marvane_admit(${P_NAME} ${P_UNIT} ${P_UNIT} ${P_USES})
endfunction()
