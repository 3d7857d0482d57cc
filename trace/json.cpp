// SPDX-License-Identifier: MIT
// A reader of JSON text (RFC 8259), small and strict: what the page hands the core is short.
#include "json.h"

#include <cstdlib>

namespace trace {

namespace {

// Reads JSON text into a tree of Json values by recursive descent, and writes text as a JSON
// string. readJson runs a Reader over the text: document asks value for one value, and value calls
// itself for what lies inside arrays and objects. The methods share the position at_, which only
// moves forward, so each begins where the last one stopped. A mismatch throws from fail, and no
// half-read value is returned. jsonString works on its own, without a Reader.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    Json document()
    {
        Json value = this->value(0);
        space();
        // Only white space may follow the value: "1 2" is refused at the 2.
        if (at_ != text_.size()) {
            fail("the end of the text");
        }
        return value;
    }

  private:
    [[noreturn]] void fail(const std::string& expected) const
    {
        throw JsonError("JSON: expected " + expected + " at character " + std::to_string(at_ + 1));
    }

    void space()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r')) {
            at_++;
        }
    }

    // White space is skipped even when c is not there, so a failed take can still move at_, though
    // never past anything but space.
    bool take(char c)
    {
        space();
        if (at_ < text_.size() && text_[at_] == c) {
            at_++;
            return true;
        }
        return false;
    }

    // Unlike take, this skips no white space, which keeps the parts of a number together: in "1
    // .5" the number ends at the 1. substr shortens itself at the end of the text, so a cut-off
    // word just doesn't match.
    bool word(std::string_view w)
    {
        if (text_.substr(at_, w.size()) == w) {
            at_ += w.size();
            return true;
        }
        return false;
    }

    Json value(int depth)
    {
        // Each level of nesting is a level of recursion, so the limit bounds the stack that a text
        // can use. The outermost value has depth 0.
        if (depth > 64) {
            fail("fewer nested values");
        }
        space();
        Json v;
        if (take('{')) {
            v.type = Json::Object;
            // The empty object is dealt with before the loop. After a comma a name must follow, so
            // {"a":1,} fails in string().
            if (take('}')) {
                return v;
            }
            do {
                // string() expects its quote at once, so the space before a name is skipped here.
                space();
                std::string name = string();
                if (!take(':')) {
                    fail("':'");
                }
                // A repeated name is kept as a further member; Json::member finds the first.
                v.members.emplace_back(std::move(name), value(depth + 1));
            } while (take(','));
            if (!take('}')) {
                fail("',' or '}'");
            }
        } else if (take('[')) {
            v.type = Json::Array;
            if (take(']')) {
                return v;
            }
            do {
                v.items.push_back(value(depth + 1));
            } while (take(','));
            if (!take(']')) {
                fail("',' or ']'");
            }
        } else if (at_ < text_.size() && text_[at_] == '"') {
            v.type = Json::String;
            v.string = string();
        } else if (word("true")) {
            v.type = Json::Boolean;
            v.boolean = true;
        } else if (word("false")) {
            v.type = Json::Boolean;
        } else if (word("null")) {
            v.type = Json::Null;
        } else {
            // Whatever begins no other kind of value is tried as a number, so a stray letter fails
            // there with "a value".
            v.type = Json::Number;
            v.number = number();
        }
        return v;
    }

    double number()
    {
        size_t start = at_;
        // Moves over a run of digits and tells whether there was at least one.
        auto digits = [&] {
            size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                at_++;
            }
            return at_ > from;
        };
        word("-");
        // A leading zero stands alone: "012" gives the number 0 and leaves "12", which the caller
        // then refuses.
        if (!word("0") && !digits()) {
            fail("a value");
        }
        if (word(".") && !digits()) {
            fail("a digit");
        }
        if (word("e") || word("E")) {
            // At most one sign is taken, so "1e+-5" fails for want of a digit.
            if (!word("+")) {
                word("-");
            }
            if (!digits()) {
                fail("a digit");
            }
        }
        // The text is JSON's number, which strtod reads alike in the "C" locale.
        return std::strtod(std::string(text_.substr(start, at_ - start)).c_str(), nullptr);
    }

    std::string string()
    {
        if (!word("\"")) {
            fail("a string");
        }
        std::string out;
        // Stops at the closing quote or the end of the text; the test after the loop tells which.
        // An escaped quote never gets here, as the switch has already stepped over it.
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (static_cast<unsigned char>(c) < 0x20) {
                fail("no control character in a string");
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) {
                // A text that ends in a backslash falls out to the failure for the missing quote.
                break;
            }
            switch (char e = text_[at_++]) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                utf8(codePoint(), out);
                break;
            default:
                fail("an escape");
            }
        }
        if (!word("\"")) {
            fail("'\"'");
        }
        return out;
    }

    unsigned hex4()
    {
        unsigned value = 0;
        for (int i = 0; i < 4; i++, at_++) {
            // The end of the text reads as '\0', which is no digit, so an escape cut short fails
            // like a wrong one.
            char c = at_ < text_.size() ? text_[at_] : '\0';
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) {
                fail("four hexadecimal digits");
            }
            // For "00e9" the value goes 0, 0, 14, then 14 * 16 + 9 = 233, which is 0xe9.
            value = value * 16 + static_cast<unsigned>(digit);
        }
        return value;
    }

    unsigned codePoint()
    {
        unsigned high = hex4();
        if (high >= 0xd800 && high < 0xdc00 && word("\\u")) {
            unsigned low = hex4();
            if (low >= 0xdc00 && low < 0xe000) {
                return 0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00);
            }
        }
        return high;
    }

    // The lead byte tells the length and holds the top bits, and each later byte holds six more:
    // 0xe9 becomes 0xc3 0xa9, and 0x1f600 becomes 0xf0 0x9f 0x98 0x80.
    static void utf8(unsigned c, std::string& out)
    {
        auto byte = [&](unsigned b) { out += static_cast<char>(b); };
        if (c < 0x80) {
            byte(c);
        } else if (c < 0x800) {
            byte(0xc0 | c >> 6);
            byte(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            byte(0xe0 | c >> 12);
            byte(0x80 | (c >> 6 & 0x3f));
            byte(0x80 | (c & 0x3f));
        } else {
            byte(0xf0 | c >> 18);
            byte(0x80 | (c >> 12 & 0x3f));
            byte(0x80 | (c >> 6 & 0x3f));
            byte(0x80 | (c & 0x3f));
        }
    }

    // A view, not a copy: the text must outlive the Reader.
    std::string_view text_;
    size_t at_ = 0;
};

} // namespace

const Json* Json::member(std::string_view name) const
{
    // Searches in the order of the text, so the first of several equal names wins. The pointer
    // leads into this value and lasts no longer than it does.
    for (const auto& [key, value] : members) {
        if (key == name) {
            return &value;
        }
    }
    return nullptr;
}

Json readJson(std::string_view text)
{
    return Reader(text).document();
}

std::string jsonString(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters; as unsigned they are copied unchanged.
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20) {
            out += {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xf]};
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace trace
