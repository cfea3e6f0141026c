/*
 * Collects the complete list of names first and only then sends it to the window. The directory
 * code reports trouble by exception, and both handlers turn it into a status, so none leaves
 * through the C interface. The sending comes after the last lookup.
 */
#include "domlist/domlist.h"

#include <cstring>
#include <string>
#include <vector>

#include "machine/accounts.h"
#include "machine/store.h"
#include "win/netapi.h"
#include "win/user.h"

DOMLIST_API DWORD WINAPI GetTrustedDomains(LPCSTR server, BOOL bListBox, HWND hwndList) {
    std::vector<std::string> names;
    try {
        std::optional<machine::Computer> computer;
        std::string_view name = server != nullptr ? server : "";
        if (name.size() > 255) return ERROR_INVALID_PARAMETER;
        if (name.empty()) {
            computer = machine::LocalComputer();
        } else {
            if (name.starts_with("\\\\")) name.remove_prefix(2);
            // A server of two backslashes and nothing more is empty by now, so computer stays
            // unset and the call returns NERR_InvalidComputer.
            if (!name.empty()) computer = machine::FindComputer(name);
        }
        if (!computer) return NERR_InvalidComputer;
        names.push_back(computer->name);
        if (computer->domain) {
            if (const auto domain = machine::DomainById(*computer->domain)) {
                names.push_back(domain->name);
                for (std::string& trusted : machine::TrustedDomains(domain->name))
                    names.push_back(std::move(trusted));
            }
        }
    } catch (const machine::Error&) {
        return ERROR_INTERNAL_DB_CORRUPTION;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    const UINT message = bListBox != 0 ? LB_ADDSTRING : CB_ADDSTRING;
    // SendMessageA returns after the message is handled, so the strings outlive their use.
    for (const std::string& item : names)
        SendMessageA(hwndList, message, 0, reinterpret_cast<LPARAM>(item.c_str()));
    return NERR_Success;
}
