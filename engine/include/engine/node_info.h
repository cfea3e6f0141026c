// TNodeInfo: the reference-counted record of one item-tree line: its node kind, image, the rights
// code as shown and edited, the rights code as last committed (the target of undo), and whether
// the rights are modified and whether their last write failed.
//
// A record is created with the count 0 and belongs to its creator until a holder calls AddRef.
// Each holder releases its reference with Release; the record frees itself when the count falls
// to 0 or below, so the caller must not touch it after its own Release. A creator that never
// handed it on frees it with Release as well. Records live on the heap only (new TNodeInfo(...))
// and are used on the main thread only: the count is not atomic.
#pragma once

#include <cstdint>

#include "engine/engine_api.h"
#include "engine/perms_convert.h"
#include "rtl/object.h"

class ENGINE_API TNodeInfo final : public TObject {
public:
    TNodeInfo(std::int32_t Kind, std::int32_t Image, TRightsCode Rights);
    TNodeInfo(const TNodeInfo&) = delete;
    TNodeInfo& operator=(const TNodeInfo&) = delete;

    void SetModified(bool Value) { Modified = Value; }
    void SetFailed(bool Value) { Failed = Value; }
    void AddRef() { ++RefCount; }
    void Release();
    // Replaces one half of NodeRights (the directory half when DirHalf) and marks the record
    // modified, also when the value stays the same.
    void UpdateRights(TPermCode Code, bool DirHalf);
    // OriginalRights := NodeRights; the failure is forgotten; Modified stays as it is.
    void Commit();
    // NodeRights := OriginalRights; the flags stay as they are.
    void Revert();

    std::int32_t Kind;
    std::int32_t Image;
    TRightsCode NodeRights;
    TRightsCode OriginalRights;
    std::int32_t RefCount;
    bool Modified;
    bool Failed;

private:
    ~TNodeInfo() override;  // only Release frees a record
};
