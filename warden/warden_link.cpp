/*
 * Forwards calls made through IWardenLink to the Warden window's globals and free functions,
 * unless SetWardenLink has installed another link.
 */
#include "warden/warden_link.h"

#include "warden/file_utils.h"
#include "warden/warden.h"

namespace {

// The Warden window itself: its globals, its item images and the account-list routines.
class TWardenWindowLink final : public IWardenLink {
  public:
    std::string ComputerName() const override { return LocalComputerName; }
    std::string ServerName() const override { return LocalServerName; }
    // Null while frmAppWarden is null; otherwise the form keeps ownership of the list.
    TImageList* ItemIcons() const override {
        return frmAppWarden ? frmAppWarden->imgItemIcons.get() : nullptr;
    }
    // The leading :: is needed: without it the name finds this member, which would call itself
    // endlessly.
    void AddBuiltins(TStringList& List) override { ::AddBuiltins(List); }
    // Box must not be null, since it is dereferenced here.
    void FillAccountList(TListBox* Box, const std::string& Server, bool Groups) override {
        ::FillAccountList(*Box, Server, Groups, LocalServerName);
    }
    void AddDescriptions(TListBox* Box, const std::string& Server) override {
        ::AddDescriptions(*Box, Server);
    }
};

TWardenWindowLink g_window_link;
IWardenLink* g_link = nullptr;

}  // namespace

// Stores the pointer without taking ownership, so Link must outlive its use; null brings back
// g_window_link.
void SetWardenLink(IWardenLink* Link) { g_link = Link; }

IWardenLink& WardenLink() { return g_link ? *g_link : g_window_link; }
