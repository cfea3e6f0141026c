// The system's text files and the snapshot header on top of them. The lines read are the lines of
// the file by its rules (a line ends at CR, a LF right behind the CR belongs to the line end, a LF
// alone stays in the text, 0x1A ends the file); a file whose every CR stands before a LF and whose
// last line ends in CR LF is written again byte for byte from its lines; the header reader takes
// its count from the first line, counts no more parameters than the line has fields, and leaves
// the file at the second line.
#include "rtl/text_file.h"

#include "engine/snapshot.h"
#include "fuzz_machine.h"

namespace {

bool RewritesExactly(std::string_view text) {
    text = text.substr(0, text.find('\x1A'));
    if (text.empty()) return true;
    if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n") return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzMachine& m = fuzz::Machine();
    const std::string bytes = fuzz::Text(data, size);
    fuzz::WriteBytes(m.T() + "/in.txt", bytes);
    const std::vector<std::string> expected = fuzz::LinesOf(bytes);

    std::vector<std::string> lines;
    {
        TextFile f("T:\\in.txt");
        f.Reset();
        while (!f.Eof()) {
            lines.push_back(f.ReadLn());
            FUZZ_CHECK(lines.size() <= expected.size(), "more lines than the file has");
        }
        f.Close();
    }
    FUZZ_CHECK(lines == expected, "the lines read are not the file's lines");

    {
        TextFile out("T:\\out.txt");
        out.Rewrite();
        for (const std::string& line : lines) out.WriteLn(line);
        out.Close();
    }
    if (RewritesExactly(bytes)) {
        FUZZ_CHECK(fuzz::ReadBytes(m.T() + "/out.txt") == bytes.substr(0, bytes.find('\x1A')),
                   "the lines written again differ from the file");
    }

    // The header line.
    TextFile f("T:\\in.txt");
    std::int32_t params = -7;
    std::int32_t count = 0;
    try {
        count = ReadSnapshotHeader(f, params);
    } catch (const EConvertError&) {
        return 0;  // a count that is no number, as the reader promises
    }
    const std::string first = expected.empty() ? std::string() : expected[0];
    const std::size_t bar = first.find('|');
    if (first.substr(0, bar) != "I") {
        FUZZ_CHECK(count == -1, "a header without \"I\" read as one: " + first);
    } else if (count != -1) {
        FUZZ_CHECK(count >= 0, "a negative count");
        std::size_t fields = 0;
        for (char c : first) fields += c == '|';
        FUZZ_CHECK(
            params >= 0 && static_cast<std::size_t>(params) + 1 <= std::max<std::size_t>(fields, 1),
            "more parameters than fields: " + first);
    }
    const std::string second = f.Eof() ? std::string() : f.ReadLn();
    FUZZ_CHECK(second == (expected.size() > 1 ? expected[1] : std::string()),
               "the header reader did not stop at the second line");
    f.Close();
    return 0;
}
