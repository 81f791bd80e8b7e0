# Fails when a file under DIR includes what its layer may not:
#   cmake -DDIR=<folder> (-DQUOTED=<regex> | -DDENIED=<regex>) [-DSTANDARD_ONLY=ON]
#         [-DNO_QT=ON [-DQT_ALLOWED=<regex>]] [-DFLAT=ON] -P CheckIncludes.cmake
# QUOTED: the project headers allowed ("..." includes, path from the root);
# DENIED: the project headers refused.
# STANDARD_ONLY: <...> includes must be standard C++ headers that neither
# start threads nor reach files, signals or the clock, and no call may read
# a clock: the layer makes no system call.
# NO_QT: no Qt header (<Q...>) but those QT_ALLOWED matches.
# FLAT: only the files directly in DIR (a folder's root, without its layers).
cmake_minimum_required(VERSION 3.25)
if(FLAT)
    file(GLOB sources "${DIR}/*.h" "${DIR}/*.cpp")
else()
    file(GLOB_RECURSE sources "${DIR}/*.h" "${DIR}/*.cpp")
endif()
set(denied thread mutex shared_mutex condition_variable future atomic semaphore latch
    barrier stop_token fstream filesystem iostream csignal)
set(faults "")
foreach(source IN LISTS sources)
    file(RELATIVE_PATH name "${DIR}/.." "${source}")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" target "${line}")
        if(target MATCHES "^\"([^\"]*)\"")
            set(header "${CMAKE_MATCH_1}")
            if(DEFINED QUOTED AND NOT header MATCHES "${QUOTED}")
                list(APPEND faults "${name}: ${target} is outside what this layer may use")
            elseif(DEFINED DENIED AND header MATCHES "${DENIED}")
                list(APPEND faults "${name}: ${target} may not be used here")
            endif()
        elseif(target MATCHES "^<([^>]*)>")
            set(header "${CMAKE_MATCH_1}")
            # Standard C++ headers have neither an extension nor a folder.
            if(STANDARD_ONLY AND (header MATCHES "[./]" OR header IN_LIST denied))
                list(APPEND faults "${name}: ${target} is not allowed here (system, threads, files or signals)")
            elseif(NO_QT AND header MATCHES "^Q" AND NOT (DEFINED QT_ALLOWED AND header MATCHES "${QT_ALLOWED}"))
                list(APPEND faults "${name}: ${target} is Qt, which this layer does not use")
            endif()
        endif()
    endforeach()
    if(STANDARD_ONLY)
        file(STRINGS "${source}" clocks REGEX "::now\\(|std::time\\(")
        foreach(line IN LISTS clocks)
            list(APPEND faults "${name}: reads a clock: ${line}")
        endforeach()
    endif()
endforeach()
if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files under ${DIR} include only what they may")
