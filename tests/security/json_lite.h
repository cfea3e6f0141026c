// A small JSON reader for the reference data the tests load (objects, arrays, strings, numbers,
// true/false/null). Throws std::runtime_error on malformed input.
#pragma once

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace jsonlite {

// One JSON value. The kind says which of the other members holds the content; the rest keep their
// defaults.
struct Value {
    enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
    bool boolean = false;
    // A double holds integers exactly up to 2^53, so 32-bit access masks come through unchanged.
    double number = 0;
    std::string text;
    std::vector<Value> items;
    std::map<std::string, Value> fields;

    bool is_null() const { return kind == Kind::null; }
    // A missing key throws instead of yielding a null value, so a misspelt field name stops the
    // test. On anything but an object the map is empty and the lookup throws as well.
    const Value& operator[](const std::string& key) const {
        auto found = fields.find(key);
        if (found == fields.end()) throw std::runtime_error("no field " + key);
        return found->second;
    }
};

// Recursive-descent parser over a string it owns. The cursor i_ stands on the next unread
// character, and each method leaves it just behind what it consumed.
class Parser {
  public:
    explicit Parser(std::string text) : s_(std::move(text)) {}

    Value parse() {
        Value v = value();
        skip();
        // Only whitespace may follow the value: "{} x" fails at position 3.
        if (i_ != s_.size()) fail("trailing characters");
        return v;
    }

  private:
    [[noreturn]] void fail(const std::string& what) {
        throw std::runtime_error("JSON: " + what + " at " + std::to_string(i_));
    }
    void skip() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
            ++i_;
    }
    // Skips whitespace and returns the next character without consuming it. Reaching the end
    // throws, so callers may index the text at i_ afterwards.
    char peek() {
        skip();
        if (i_ >= s_.size()) fail("unexpected end");
        return s_[i_];
    }
    void expect(char c) {
        if (peek() != c) fail(std::string("expected ") + c);
        ++i_;
    }
    std::string string() {
        expect('"');
        std::string out;
        while (true) {
            // Reads the text directly instead of through peek(), which would swallow spaces inside
            // the string.
            if (i_ >= s_.size()) fail("unterminated string");
            char c = s_[i_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) fail("bad escape");
            char e = s_[i_++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    if (i_ + 4 > s_.size()) fail("bad \\u");
                    unsigned code = std::stoul(s_.substr(i_, 4), nullptr, 16);
                    i_ += 4;
                    // Writes the code unit as UTF-8 in one, two or three bytes. 00E9 becomes C3 A9
                    // and 20AC becomes E2 82 AC.
                    if (code < 0x80) {
                        out += static_cast<char>(code);
                    } else if (code < 0x800) {
                        out += static_cast<char>(0xC0 | (code >> 6));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    } else {
                        out += static_cast<char>(0xE0 | (code >> 12));
                        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    }
                    break;
                }
                // A quote, backslash or slash stands for itself.
                default:
                    out += e;
            }
        }
    }
    // Picks the kind by the first character and calls itself for nested values, so nesting depth
    // costs stack.
    Value value() {
        Value v;
        char c = peek();
        if (c == '{') {
            v.kind = Value::Kind::object;
            ++i_;
            // The empty object is handled first because the loop below demands a key. For the same
            // reason a comma before the closing brace is refused.
            if (peek() == '}') {
                ++i_;
                return v;
            }
            while (true) {
                std::string key = string();
                expect(':');
                // A repeated key overwrites the earlier value.
                v.fields[key] = value();
                if (peek() == ',') {
                    ++i_;
                    continue;
                }
                expect('}');
                return v;
            }
        }
        if (c == '[') {
            v.kind = Value::Kind::array;
            ++i_;
            if (peek() == ']') {
                ++i_;
                return v;
            }
            while (true) {
                v.items.push_back(value());
                if (peek() == ',') {
                    ++i_;
                    continue;
                }
                expect(']');
                return v;
            }
        }
        if (c == '"') {
            v.kind = Value::Kind::string;
            v.text = string();
            return v;
        }
        // Consumes the word if the text continues with it, else leaves the cursor alone. Near the
        // end compare() sees a shorter piece, which simply does not match.
        auto word = [&](const char* w) {
            std::size_t n = std::char_traits<char>::length(w);
            if (s_.compare(i_, n, w) != 0) return false;
            i_ += n;
            return true;
        };
        if (word("null")) return v;
        if (word("true")) {
            v.kind = Value::Kind::boolean;
            v.boolean = true;
            return v;
        }
        if (word("false")) {
            v.kind = Value::Kind::boolean;
            return v;
        }
        std::size_t used = 0;
        v.kind = Value::Kind::number;
        // stod reads the longest number at the front and reports its length: "12,3]" gives 12 and
        // moves the cursor by 2.
        v.number = std::stod(s_.substr(i_), &used);
        i_ += used;
        return v;
    }

    std::string s_;
    std::size_t i_ = 0;
};

inline Value ParseFile(const std::string& path) {
    // An empty file opens without error but then fails in the parser as an unexpected end.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return Parser(buffer.str()).parse();
}

}  // namespace jsonlite
