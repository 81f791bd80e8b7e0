#pragma once

// Finds the password bytes in one direction of the line, so that a trace
// never holds them. The sentences that carry values (a read's answer, a
// set) are known from the parameter requests' table; their secret fields
// from the value tables' `secret` rows: the parameter page's password and
// the Wi-Fi password. A sentence may come in any number of pieces, so the
// filter keeps its place from one piece to the next: one filter for the
// bytes written, one for the bytes read.
//
// A sentence begins at "$"; its tag runs to the first "," (a tag holding a
// carrying tag counts as that tag, as the reply parser finds tags inside a
// sentence); field k is the text after its k-th comma, up to the next ",",
// "*", CR or LF. A "$" starts a new sentence wherever it stands.
//
// The two checksum digits of a sentence that held a secret byte are masked
// too: they are the XOR of the password's bytes with the rest, so they would
// give part of it away, and with the password gone they can be checked no
// more anyway.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct SMaskedCount {
    std::string_view field;  // the value's name as the command line labels it
    std::size_t count = 0;
};

class CSecretMask {
public:
    // Sets mask[i] (same size as bytes) to 1 for each secret byte and 0 for
    // the others; `counts` gets, in the order met, how many bytes of each
    // secret field this piece held.
    void Filter(std::span<const uint8_t> bytes, std::span<uint8_t> mask, std::vector<SMaskedCount>& counts);

private:
    enum class EPart { Outside, Tag, Fields, Checksum };
    bool TakeByte(uint8_t byte);  // true: the byte is secret
    void EndTag();
    // The name of field `field` when it is secret in this sentence, else empty.
    std::string_view SecretName(int field) const;

    EPart m_part = EPart::Outside;
    std::string m_strTag;
    int m_nField = 0;
    std::vector<int> m_secretFields;          // of the sentence under way
    std::vector<std::string_view> m_names;    // their names, same order
    std::string_view m_current;               // the field being masked, if any
    bool m_bSentenceMasked = false;           // a byte of this sentence was masked
    int m_nChecksumLeft = 0;
};
