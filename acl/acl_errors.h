// The control's errors: a number, a fixed description and the value the calling thread's last
// error takes just before the error is raised. Hosts see each as a COM exception whose code is
// 0x800A0000 plus the number (the control error space); most of them test its low 16 bits.
//
// `AclError` carries one of these out of the control's operations (acl_object.h); the dispatch
// surface turns it into DISP_E_EXCEPTION with the exception record filled.
#pragma once

#include <exception>
#include <string>

#include "win/types.h"

constexpr DWORD kAclErrOutOfMemory = 7;
constexpr DWORD kAclErrIndex = 381;
constexpr DWORD kAclErrRemove = 1000;
constexpr DWORD kAclErrAdd = 1001;
constexpr DWORD kAclErrSetRights = 1002;
constexpr DWORD kAclErrReadPath = 1003;
constexpr DWORD kAclErrDecodePath = 1005;
constexpr DWORD kAclErrNotNtfs = 1008;
constexpr DWORD kAclErrReadPrinter = 2003;
constexpr DWORD kAclErrDecodePrinter = 2005;

constexpr DWORD kAclErrorBase = 0x800A0000;

class AclError : public std::exception {
  public:
    AclError(DWORD number, std::string description)
        : m_number(number), m_description(std::move(description)) {}

    DWORD number() const { return m_number; }
    const std::string& description() const { return m_description; }
    // 0x800A0000 + number.
    DWORD scode() const { return kAclErrorBase + m_number; }
    // The last-error value set before raising: the number itself for the control's own errors
    // (1000 and up), the whole code for the standard ones (7, 381).
    DWORD lastError() const { return m_number >= 1000 ? m_number : scode(); }
    const char* what() const noexcept override { return m_description.c_str(); }

  private:
    DWORD m_number;
    std::string m_description;
};
