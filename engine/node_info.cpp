/*
 * Keeps a working rights code beside the last committed one, so edits to either 16-bit half can be
 * committed or reverted, and counts references to the object.
 */
#include "engine/node_info.h"

TNodeInfo::TNodeInfo(std::int32_t Kind, std::int32_t Image, TRightsCode Rights)
    : Kind(Kind),
      Image(Image),
      NodeRights(Rights),
      OriginalRights(Rights),
      RefCount(0),
      Modified(false),
      Failed(false) {}

TNodeInfo::~TNodeInfo() = default;

void TNodeInfo::Release() {
    --RefCount;
    // The object frees itself here, so it must come from new and not be touched afterwards.
    if (RefCount <= 0) delete this;
}

void TNodeInfo::UpdateRights(TPermCode Code, bool DirHalf) {
    if (DirHalf) {
        NodeRights = (NodeRights & 0x0000FFFFu) | (static_cast<TRightsCode>(Code) << 16);
    } else {
        NodeRights = (NodeRights & 0xFFFF0000u) | Code;
    }
    Modified = true;
}

void TNodeInfo::Commit() {
    OriginalRights = NodeRights;
    Failed = false;
}

void TNodeInfo::Revert() { NodeRights = OriginalRights; }
