#include "warden/warden_link.h"

#include "rtl/sysutils.h"

namespace {
IWardenLink* g_link = nullptr;
}

void SetWardenLink(IWardenLink* Link) { g_link = Link; }

IWardenLink& WardenLink() {
    if (!g_link) throw Exception("The dialogs were created before the Warden window.");
    return *g_link;
}
