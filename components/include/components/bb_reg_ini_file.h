// TBBRegIniFile: a sectioned reader of the registry: a key opened under a root key, whose
// subkeys are sections and whose string values are read by name, with a default when a value
// cannot be read. Opening is not reported; reads through a key that could not be opened give
// their defaults. The key handle is owned by the object and closed when it goes.
#pragma once

#include <string>

#include "win/registry.h"

class TBBRegIniFile final {
  public:
    // Key may begin with "\", which is taken from the root; the key is created when missing.
    TBBRegIniFile(const std::string& key, HKEY root_key);
    ~TBBRegIniFile();
    TBBRegIniFile(const TBBRegIniFile&) = delete;
    TBBRegIniFile& operator=(const TBBRegIniFile&) = delete;

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& default_value) const;
    bool Opened() const { return key_ != nullptr; }

  private:
    HKEY key_ = nullptr;
};
