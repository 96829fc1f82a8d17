/*
 * Turns a filter expression into a list of terms and tests devices against it. Parse works in
 * three passes: it splits the text into pieces while marking escaped characters, refuses empty
 * pieces, then converts each piece into a Condition whose value is already folded, parsed or
 * masked. Passes folds a device's texts once and asks Holds about each condition until one
 * alternative of every term is met. Holds leans on what Parse established, such as the operators
 * allowed for a kind, so a rule changed in one has to be changed in the other. Conditions refer to
 * keys by their index in bxDeviceFacts::KEYS, and the device's texts must come in that same order.
 */
#include "cli/NfuFilter.h"

#include "cli/NfuOptions.h"
#include "common/endpoint/DeviceFacts.h"

#include <wx/string.h>

#include <cctype>
#include <utility>

namespace {

// One condition as typed: its text for messages and its characters, each
// marked when a backslash made it literal.
struct Piece {
    std::string raw;
    // The flag is true for a character that followed a backslash; such a character is never taken
    // as an operator or trimmed away.
    std::vector<std::pair<char, bool>> chars;
};

const char* const OPERATOR_CHARS = "=!<>~";
// Every character with a meaning of its own in the language has to be listed here, or there would
// be no way to write it literally.
const char* const ESCAPABLE = ",+\\=!<>~";

bool IsOperatorChar(char c) { return std::string(OPERATOR_CHARS).find(c) != std::string::npos; }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Lower case as the window's filter folds it (wide characters too); bytes
// that are no UTF-8 are folded as ASCII, never dropped.
std::string Fold(const std::string& text)
{
    const wxString wide = wxString::FromUTF8(text.c_str(), text.size());
    // FromUTF8 gives an empty string for bytes it cannot decode, so an empty result from a text
    // that is not empty means invalid UTF-8.
    if (wide.empty() && !text.empty()) {
        std::string lower = text;
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes above 127 have where char is signed.
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return lower;
    }
    const wxString lower = wide.Lower();  // kept: the buffer may be the string's own
    const wxScopedCharBuffer utf8 = lower.ToUTF8();
    return std::string(utf8.data(), utf8.length());
}

// Works on the half-open range [from, to) and drops the flags from the result. Blanks go from both
// ends only; a range of nothing but blanks gives an empty string, which Parse uses as its test for
// a missing part.
std::string Trimmed(const std::vector<std::pair<char, bool>>& chars, size_t from, size_t to)
{
    while (from < to && !chars[from].second && std::isspace(static_cast<unsigned char>(chars[from].first)))
        ++from;
    while (to > from && !chars[to - 1].second && std::isspace(static_cast<unsigned char>(chars[to - 1].first)))
        --to;
    std::string text;
    for (size_t i = from; i < to; ++i)
        text += chars[i].first;
    return text;
}

// Decimal, or hexadecimal after 0x; up to 2^32 - 1.
bool ParseNumber(const std::string& text, uint64_t& number)
{
    // A bare "0x" has only two characters and so is read as decimal, where the x makes it fail.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const size_t start = hex ? 2 : 0;
    if (text.size() == start)
        return false;
    uint64_t value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * (hex ? 16 : 10) + uint64_t(digit);
        // Checking after every digit keeps the 64-bit value from overflowing: it is at most
        // 0xFFFFFFFF before the next multiplication by 16 or 10. "4294967295" is accepted,
        // "4294967296" is refused, and `number` stays as it was on failure.
        if (value > 0xFFFFFFFFull)
            return false;
    }
    number = value;
    return true;
}

std::string FormatAddress(uint32_t a)
{
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
           "." + std::to_string(a & 255);
}

std::string KeyList()
{
    std::string list;
    for (size_t key = 0; key < bxDeviceFacts::KEY_COUNT; ++key)
        list += std::string(key == 0 ? "" : ", ") + bxDeviceFacts::KEYS[key];
    return list;
}

// Compares by name, so the rules per key in Parse do not depend on the order of KEYS.
bool IsKey(size_t key, const char* name) { return std::string(bxDeviceFacts::KEYS[key]) == name; }

}  // namespace

// The filter may be used only after this returned true. A refusal can leave m_Terms empty or
// holding only the terms before the refused one, and a filter without terms passes every device.
bool bxNfuFilter::Parse(const std::string& text, std::string& error)
{
    m_Terms.clear();
    const std::string whole = Quoted(text);

    // Terms at the commas, alternatives at the plus signs.
    std::vector<std::vector<Piece>> terms(1, std::vector<Piece>(1));
    // The list starts with one term holding one empty piece, so back() is valid from the first
    // character on. "a,b+c" ends as two terms, {a} and {b, c}.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Fetched anew for each character, because adding a term or a piece may move the vectors'
        // contents and leave an older reference dangling.
        Piece& piece = terms.back().back();
        if (c == '\\') {
            if (i + 1 == text.size()) {
                error = Quoted(piece.raw + c) + " ends in a lone backslash (\\\\ is a backslash)";
                return false;
            }
            const char next = text[++i];
            if (std::string(ESCAPABLE).find(next) == std::string::npos) {
                error = Quoted(std::string(1, c) + next) + " in " + whole +
                        " is no escape: a backslash goes before , + \\ = ! < > or ~";
                return false;
            }
            // The raw text keeps the backslash so that messages quote what was typed, while chars
            // gets only the character behind it, marked literal: a\,b is one piece with the three
            // characters a , b.
            piece.raw += c;
            piece.raw += next;
            piece.chars.emplace_back(next, true);
        } else if (c == ',') {
            terms.emplace_back(1);
        } else if (c == '+') {
            terms.back().emplace_back();
        } else {
            piece.raw += c;
            piece.chars.emplace_back(c, false);
        }
    }

    // These point into `terms`, which must not change from here on. The flat list lets the search
    // for a neighbour cross from one term into another.
    std::vector<const Piece*> pieces;
    for (const std::vector<Piece>& term : terms)
        for (const Piece& piece : term)
            pieces.push_back(&piece);
    auto isEmpty = [](const Piece* piece) { return Trimmed(piece->chars, 0, piece->chars.size()).empty(); };
    // Empty pieces are refused before any conversion, so the code below can count on each piece
    // having some text. An empty bare text would otherwise be found in every device.
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!isEmpty(pieces[i]))
            continue;
        if (pieces.size() == 1) {
            error = "the filter is empty: it would select every device (give --all for that)";
            return false;
        }
        std::string neighbour;
        // Searches outwards from the gap, nearest first and backwards before forwards: "a,,b" is
        // reported as empty after 'a', ",a" as empty before 'a', and "," finds no neighbour at
        // all.
        for (size_t before = i; before-- > 0 && neighbour.empty();)
            if (!isEmpty(pieces[before]))
                neighbour = "after " + Quoted(Trimmed(pieces[before]->chars, 0, pieces[before]->chars.size()));
        for (size_t after = i + 1; after < pieces.size() && neighbour.empty(); ++after)
            if (!isEmpty(pieces[after]))
                neighbour = "before " + Quoted(Trimmed(pieces[after]->chars, 0, pieces[after]->chars.size()));
        error = neighbour.empty() ? whole + " has no term, only separators"
                                  : whole + " has an empty term " + neighbour + " (a ',' or '+' too many?)";
        return false;
    }

    for (const std::vector<Piece>& typed : terms) {
        Term term;
        for (const Piece& piece : typed) {
            const auto& chars = piece.chars;
            std::string raw = piece.raw;
            while (!raw.empty() && std::isspace(static_cast<unsigned char>(raw.front())))
                raw.erase(raw.begin());
            while (!raw.empty() && std::isspace(static_cast<unsigned char>(raw.back())))
                raw.pop_back();
            const std::string said = Quoted(raw);
            size_t at = 0;
            // Finds the first operator character that was not escaped; what stands before it is
            // the key. Without one, the piece is a bare text.
            while (at < chars.size() && (chars[at].second || !IsOperatorChar(chars[at].first)))
                ++at;
            Condition condition;
            if (at == chars.size()) {  // a bare text
                // The key stays -1 and the kind Text, which makes Holds search the texts of all
                // keys.
                condition.text = Fold(Trimmed(chars, 0, chars.size()));
                term.push_back(condition);
                continue;
            }
            size_t end = at;
            // Takes the whole run of operator characters as one operator, so "serial>=5" yields
            // ">=" and not ">", and a run like "=!" is refused as unknown instead of being split.
            while (end < chars.size() && !chars[end].second && IsOperatorChar(chars[end].first))
                ++end;
            const std::string name = Trimmed(chars, 0, at);
            std::string op;
            for (size_t i = at; i < end; ++i)
                op += chars[i].first;
            const std::string value = Trimmed(chars, end, chars.size());
            if (name.empty()) {
                error = said + " has no key before '" + op + "'; the keys are " + KeyList();
                return false;
            }
            // Only the typed name is folded, so the names in KEYS have to be lower case to be
            // found.
            for (size_t key = 0; key < bxDeviceFacts::KEY_COUNT; ++key)
                if (Fold(name) == bxDeviceFacts::KEYS[key])
                    condition.key = int(key);
            if (condition.key < 0) {
                error = said + ": " + name + " is no key; the keys are " + KeyList();
                return false;
            }
            static const std::pair<const char*, Op> OPERATORS[] = {
                {"=", Op::Contains}, {"==", Op::Equals}, {"!=", Op::Differs},          {"<", Op::Less},
                {">", Op::Greater},  {"<=", Op::LessOrEqual}, {">=", Op::GreaterOrEqual}};
            bool known = false;
            // The operator is compared in full, so the order of the table does not matter although
            // "=" is also the start of "==".
            for (const auto& candidate : OPERATORS)
                if (op == candidate.first) {
                    condition.op = candidate.second;
                    known = true;
                }
            if (!known) {
                error = said + ": '" + op + "' is no operator; the operators are =, ==, !=, <, >, <= and >=";
                return false;
            }
            // An operator character later in the value is refused unless escaped: "name=a=b"
            // fails, while name=a\=b looks for the text a=b.
            for (size_t i = end; i < chars.size(); ++i)
                if (!chars[i].second && IsOperatorChar(chars[i].first)) {
                    error = said + ": '" + std::string(1, chars[i].first) + "' in the value; write \\" +
                            chars[i].first + " for the character itself";
                    return false;
                }
            if (value.empty()) {
                error = said + " has no value (a variable left unset?)";
                return false;
            }
            const size_t key = size_t(condition.key);
            const std::string keyName = bxDeviceFacts::KEYS[key];
            // True for the four operators that need an order; of the kinds below, only numbers
            // accept them.
            const bool ordering = condition.op != Op::Contains && condition.op != Op::Equals &&
                                  condition.op != Op::Differs;
            if (IsKey(key, "serial") || IsKey(key, "platform")) {
                condition.kind = Kind::Number;
                // "Contains" has no meaning for a number, so = becomes == here. Holds relies on
                // this, as it has no case for Contains outside of texts.
                if (condition.op == Op::Contains)
                    condition.op = Op::Equals;
                // Has to be tested before ParseNumber, which would refuse the dash. For platform,
                // "-" does fall through to ParseNumber and is refused.
                if (IsKey(key, "serial") && value == "-") {
                    if (ordering) {
                        error = said + ": - (no serial number) takes == and != only";
                        return false;
                    }
                    condition.none = true;
                } else if (!ParseNumber(value, condition.number)) {
                    error = said + ": " + value + " is no number; " + keyName + " takes a decimal or 0x number" +
                            (IsKey(key, "serial") ? ", or - for none" : "");
                    return false;
                }
            } else if (IsKey(key, "ip") || IsKey(key, "static_ip") || IsKey(key, "mask") || IsKey(key, "gateway")) {
                condition.kind = Kind::Address;
                if (ordering) {
                    error = said + ": " + keyName + " is an address; it takes =, == and != with an address or a "
                                                    "block such as 10.77.0.0/28";
                    return false;
                }
                if (condition.op == Op::Contains)
                    condition.op = Op::Equals;
                const size_t slash = value.find('/');
                uint32_t address = 0;
                // An address without a slash counts as a block of one, with all 32 bits compared.
                uint64_t prefix = 32;
                const std::string length = slash == std::string::npos ? std::string() : value.substr(slash + 1);
                // Only one or two decimal digits are let through, since ParseNumber alone would
                // also take a hexadecimal length such as 0x1C.
                const bool digits = !length.empty() && length.size() <= 2 &&
                                    length.find_first_not_of("0123456789") == std::string::npos;
                if (!bxParseNfuAddress(value.substr(0, slash), address) ||
                    (slash != std::string::npos && (!digits || !ParseNumber(length, prefix) || prefix > 32))) {
                    error = said + ": " + value + " is no address or block (10.77.0.10, 10.77.0.0/28)";
                    return false;
                }
                // A prefix of 28 shifts by 4 and gives 0xFFFFFFF0. Zero is handled apart because
                // shifting a 32-bit value by 32 is undefined; its mask of 0 makes every address
                // match.
                condition.mask = prefix == 0 ? 0 : uint32_t(0xFFFFFFFFu << (32 - prefix));
                condition.address = address & condition.mask;
                if (condition.address != address) {
                    error = said + ": the block " + value + " starts at " + FormatAddress(condition.address) +
                            " (write " + FormatAddress(condition.address) + "/" + std::to_string(prefix) + ")";
                    return false;
                }
            } else if (IsKey(key, "reachable")) {
                condition.kind = Kind::Boolean;
                const std::string folded = Fold(value);
                if (ordering || (folded != "true" && folded != "false")) {
                    error = said + ": reachable is true or false, with =, == or !=";
                    return false;
                }
                if (condition.op == Op::Contains)
                    condition.op = Op::Equals;
                condition.truth = folded == "true";
            } else {
                condition.kind = Kind::Text;
                if (ordering) {
                    error = said + ": " + keyName + " is a text; it takes =, == and !=";
                    return false;
                }
                condition.text = Fold(value);
            }
            term.push_back(condition);
        }
        m_Terms.push_back(std::move(term));
    }
    return true;
}

// Expects `folded` to hold the lower case forms of `texts` in the same order, and c.key to lie
// within them; Passes checks that before calling.
bool bxNfuFilter::Holds(const Condition& c, const std::vector<std::string>& texts,
                        const std::vector<std::string>& folded) const
{
    if (c.key < 0) {
        for (const std::string& text : folded)
            if (text.find(c.text) != std::string::npos)
                return true;
        return false;
    }
    const std::string& text = texts[size_t(c.key)];
    switch (c.kind) {
    case Kind::Text: {
        const std::string& lower = folded[size_t(c.key)];
        if (c.op == Op::Contains)
            return lower.find(c.text) != std::string::npos;
        // The comparison with Op::Equals turns the result round for !=: differing texts give false
        // == false, which holds. Addresses and booleans below use the same form.
        return (lower == c.text) == (c.op == Op::Equals);
    }
    case Kind::Number: {
        uint64_t number = 0;
        // A text that is no number is treated like "-", as a device without one.
        const bool has = text != "-" && ParseNumber(text, number);
        // For "serial==-" this holds when there is no number, for "serial!=-" when there is one.
        if (c.none)
            return has == (c.op == Op::Differs);
        if (!has)
            return false;  // no serial number: no comparison holds
        switch (c.op) {
        case Op::Differs:
            return number != c.number;
        case Op::Less:
            return number < c.number;
        case Op::Greater:
            return number > c.number;
        case Op::LessOrEqual:
            return number <= c.number;
        case Op::GreaterOrEqual:
            return number >= c.number;
        // Only Equals arrives here, because Parse has replaced Contains for numbers.
        default:
            return number == c.number;
        }
    }
    case Kind::Address: {
        uint32_t address = 0;
        if (!bxParseNfuAddress(text, address))
            return false;
        return ((address & c.mask) == c.address) == (c.op == Op::Equals);
    }
    case Kind::Boolean:
        // The device's text is compared as it stands, without folding, so it has to be exactly
        // "true" or "false" in lower case.
        return (text == (c.truth ? "true" : "false")) == (c.op == Op::Equals);
    }
    return false;
}

bool bxNfuFilter::Passes(const std::vector<std::string>& texts) const
{
    // Folded once per device, as several conditions may look at the same texts.
    std::vector<std::string> folded;
    for (const std::string& text : texts)
        folded.push_back(Fold(text));
    for (const Term& term : m_Terms) {
        bool holds = false;
        for (const Condition& condition : term)
            holds = holds || (size_t(condition.key + 1) <= texts.size() && Holds(condition, texts, folded));
        if (!holds)
            return false;
    }
    return true;
}

bool bxNfuFilter::Passes(const bxDeviceFacts& facts) const
{
    std::vector<std::string> texts;
    // Goes through the keys by index so that each text lands at the position that Condition::key
    // refers to.
    for (size_t key = 0; key < bxDeviceFacts::KEY_COUNT; ++key) {
        const wxString text = facts.Text(key);
        const wxScopedCharBuffer utf8 = text.ToUTF8();
        texts.push_back(std::string(utf8.data(), utf8.length()));
    }
    return Passes(texts);
}
