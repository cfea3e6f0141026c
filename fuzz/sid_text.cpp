// SID texts ("S-1-5-21-...") and SIDs as bytes. A text that converts gives a valid SID whose text
// converts back to the same SID, and that text is its own canonical form; a valid SID's text
// converts back to the same bytes.
#include "fuzz_machine.h"

namespace {

std::string TextOf(PSID sid) {
    LPSTR text = nullptr;
    FUZZ_CHECK(ConvertSidToStringSidA(sid, &text) && text, "a valid SID has no text");
    std::string out(text);
    LocalFree(text);
    return out;
}

fuzz::Bytes BytesOf(PSID sid) {
    const auto* b = static_cast<const std::uint8_t*>(sid);
    return fuzz::Bytes(b, b + GetLengthSid(sid));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Machine();
    // The input as a text.
    const std::string text = fuzz::Text(data, size);
    PSID sid = nullptr;
    if (text.find('\0') == std::string::npos && ConvertStringSidToSidA(text.c_str(), &sid)) {
        FUZZ_CHECK(IsValidSid(sid), "\"" + text + "\" gave an invalid SID");
        const fuzz::Bytes bytes = BytesOf(sid);
        const std::string canonical = TextOf(sid);
        PSID again = nullptr;
        FUZZ_CHECK(ConvertStringSidToSidA(canonical.c_str(), &again),
                   "the text of a SID does not convert: " + canonical);
        FUZZ_CHECK(BytesOf(again) == bytes, "\"" + canonical + "\" is another SID");
        FUZZ_CHECK(TextOf(again) == canonical, "the text of " + canonical + " changes");
        LocalFree(again);
        LocalFree(sid);
    }
    // The input as the bytes of a SID.
    if (size >= 8 && size <= SECURITY_MAX_SID_SIZE && size >= 8 + 4 * std::size_t{data[1]}) {
        fuzz::Bytes bytes(data, data + size);
        if (IsValidSid(bytes.data())) {
            const fuzz::Bytes exact(bytes.begin(), bytes.begin() + GetLengthSid(bytes.data()));
            const std::string t = TextOf(bytes.data());
            PSID back = nullptr;
            FUZZ_CHECK(ConvertStringSidToSidA(t.c_str(), &back), "\"" + t + "\" does not convert");
            FUZZ_CHECK(BytesOf(back) == exact, "\"" + t + "\" converts to another SID");
            LocalFree(back);
        }
    }
    return 0;
}
