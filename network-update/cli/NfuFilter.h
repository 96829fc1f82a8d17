// nfu's --filter: the shape of the window's filter language over nfu's keys,
// read strictly. The window's filter field forgives as the user types; a
// command that flashes whatever the filter selects must not, so every text
// that would select other devices than it says is refused with the reason:
// an empty expression, term or value, an unknown key or operator, a value
// that cannot be compared with its key, a lone backslash.
//
// The language: terms separated by "," must all hold; conditions inside a
// term separated by "+" are alternatives. A condition is key=value,
// key==value, key!=value, key<value, key>value, key<=value, key>=value, or
// a bare text that some key contains. Per key:
//   text (name, mac, firmware): = contains, == equals, != differs; the
//     value ignoring case;
//   number (serial, platform): decimal or 0x hexadecimal, every operator
//     compares numbers (= like ==); serial - is the device without serial
//     number (== and != only), which no numeric comparison matches;
//   address (ip, static_ip, mask, gateway): an address or a block
//     10.77.0.0/28; = and == are that address or an address of the block,
//     != any other; no ordering;
//   reachable: true or false, with =, == or !=.
// Keys ignore case. A backslash makes the next character literal (\, \+ \\ \=
// \! \< \> \~); before any other character, or last, it is refused.
// The characters = ! < > ~ stand only between a key and its value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class bxDeviceFacts;

class bxNfuFilter {
public:
    // Reads the expression; false when it is refused, with the reason
    // (naming the term) in `error`.
    bool Parse(const std::string& text, std::string& error);

    // Whether a device passes: its facts as texts in bxDeviceFacts::KEYS
    // order (UTF-8, as the table shows them).
    bool Passes(const std::vector<std::string>& texts) const;
    bool Passes(const bxDeviceFacts& facts) const;

private:
    enum class Op { Contains, Equals, Differs, Less, Greater, LessOrEqual, GreaterOrEqual };
    enum class Kind { Text, Number, Address, Boolean };

    struct Condition {
        int key = -1;  // an index into bxDeviceFacts::KEYS; -1: a bare text, any key
        Kind kind = Kind::Text;
        Op op = Op::Contains;
        std::string text;           // text, bare text: the value folded to lower case
        uint64_t number = 0;        // number
        bool none = false;          // serial: "-", no serial number
        uint32_t address = 0;       // address: the block's first address and its mask
        uint32_t mask = 0xFFFFFFFFu;
        bool truth = false;         // reachable
    };
    using Term = std::vector<Condition>;  // alternatives

    bool Holds(const Condition& condition, const std::vector<std::string>& texts,
               const std::vector<std::string>& folded) const;

    std::vector<Term> m_Terms;
};
