#pragma once

// PTER sentences: "$" tag ("PTER" + three digits), ",field" repeated, "*",
// two upper-case hex digits of the XOR of every byte between "$" and "*",
// CR LF. Field texts go out byte for byte.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The two requests go out as these fixed texts. Their checksum digits are not
// the XOR of their bodies; the terminal expects them as they stand.
inline constexpr std::string_view PTER_REQUEST_PARAMS = "$PTER001,0*23\r\n";
inline constexpr std::string_view PTER_REQUEST_WIFI = "$PTER005,0*27\r\n";

inline constexpr std::string_view PTER_TAG_SET_PARAMS = "PTER003";
inline constexpr std::string_view PTER_TAG_SET_WIFI = "PTER007";

// An outgoing sentence, "$" through CR LF, fits a 256-byte buffer with its zero.
inline constexpr std::size_t PTER_MAX_SENTENCE = 255;

uint8_t PterChecksum(std::string_view body);

// "$" + tag + ",f1,f2,...,fn" + "*HH\r\n"; nullopt when the result would be
// longer than PTER_MAX_SENTENCE bytes. Fields go out as they are; whoever
// sends one checks it with FindUnsendableCharacter first.
std::optional<std::string> BuildPterSentence(std::string_view tag,
                                             const std::vector<std::string>& fields);

// A field cannot carry the bytes that frame a sentence: "," would shift every
// later field, "*" ends the field where the checksum begins, "$" starts a new
// sentence and CR or LF ends this one. Nor does it carry another control byte
// (0x00-0x1f, DEL): the terminal's text fields hold none, and a NUL or an ESC
// set there would come back in every reply and status line. Returns the first
// such byte of the field as a message names it ("," "*" "$", "\r" "\n" for
// CR and LF, "\x1b" for any other control byte), or nullopt when the field
// can be sent. A GBK text never hides one of them inside a character: its
// trail bytes are 0x40 and above.
std::optional<std::string_view> FindUnsendableCharacter(std::string_view field);

// The number at the start of a text as the range checks read it: leading white
// space, an optional sign, decimal digits up to the first other byte; no
// digits give 0. Values beyond the int range saturate.
long ReadLeadingNumber(std::string_view text);
