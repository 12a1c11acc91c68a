// Picture files: open one for the libraries' calls, create one for the tool,
// read one whole for a dump. SQLite stays behind this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engsim/include/engsim_abi.h"
#include "engsim/src/folder.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engsim {

// How long a call waits for a picture that another connection holds, unless
// ENGSIM_BUSY_MS says otherwise.
inline constexpr int kBusyTimeoutMs = 2000;

// How long the reads of a picture may share one read transaction, at most.
inline constexpr int kSharedReadMs = 10;

// Why something failed: E1 and E2 of an error record and a readable cause.
struct Failure {
    uint32_t cls = 0;
    uint32_t detail = 0;
    std::string cause;
};

bool Fail(Failure* failure, uint32_t cls, uint32_t detail, std::string cause);
// SQLite's result codes are non-negative ints; E2 carries them as they are.
inline bool Fail(Failure* failure, uint32_t cls, int sqliteCode, std::string cause)
{
    return Fail(failure, cls, static_cast<uint32_t>(sqliteCode), std::move(cause));
}

struct PropertyData {
    std::string name;
    int32_t linkType = 0;
    int32_t updateCycle = 0;
    std::string tagName;
    std::string value;
};

struct ObjectData {
    std::string name;
    std::vector<PropertyData> properties;
};

// An open picture file. A file without owner write permission, or one this
// process may not write, is opened read-only: reads work, writes are refused.
//
// The picture may give back its connection and the files it holds while it
// is idle (Release); the next call takes them again. What was written stays
// written: every write is committed before it returns.
//
// A call that waited for a picture another connection held, and failed,
// marks it busy: later calls that would wait for the same lock fail at once,
// until one of them succeeds again.
class Picture {
public:
    static std::unique_ptr<Picture> Open(const std::string& file, bool readOnly, Failure* failure,
                                         int busyWaitMs = kBusyTimeoutMs);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool readOnly() const { return readOnly_; }
    bool connected() const { return db_ != nullptr; }
    void Release();
    // Reads share one read transaction until the next write, as long as no
    // other connection commits (each call looks, without a system call) and
    // for kSharedReadMs at most. A caller that goes idle ends it, so that
    // other connections may complete their checkpoints.
    bool keepsRead() const { return reading_; }
    int64_t readStartMs() const { return readStartMs_; }
    void EndRead();
    // How long later calls may wait for the picture.
    void SetBusyWait(int milliseconds) { busyWaitMs_ = milliseconds; }

    bool Objects(std::vector<std::string>* names, Failure* failure);
    bool Properties(std::string_view object, std::vector<std::string>* names, Failure* failure);
    // Fills the record only on success; the tag name always ends in a NUL. A
    // stored tag name that does not fit the record marks the picture damaged.
    bool GetLink(std::string_view object, std::string_view property, LinkRecord* link, Failure* failure);
    bool SetLink(std::string_view object, std::string_view property, int32_t linkType, int32_t updateCycle,
                 std::string_view tagName, Failure* failure);
    bool GetValue(std::string_view object, std::string_view property, std::string* value, Failure* failure);
    bool SetValue(std::string_view object, std::string_view property, std::string_view value, Failure* failure);
    bool Checkpoint(Failure* failure);
    // Writes a copy to a new file in the picture's folder, which must not exist yet.
    bool CopyTo(const std::string& name, Failure* failure);
    bool ReadAll(std::vector<ObjectData>* objects, Failure* failure);

private:
    enum Statement {
        kObjects,
        kObjectId,
        kProperties,
        kGetLink,
        kSetLink,
        kGetValue,
        kSetValue,
        kCheckpoint,
        kBegin,
        kCommit,
        kCount
    };
    // How far another connection holds the picture, as far as this one found out.
    enum class Busy { kFree, kForWriting, kForReading };

    explicit Picture(int busyWaitMs) : busyWaitMs_(busyWaitMs) {}
    bool Connect(Failure* failure);
    // Every call starts here: takes the connection back when it was given back.
    bool Begin(bool writing, Failure* failure);
    // Steps a statement; a step that got through also shows that the lock it
    // needed is free again.
    int Step(sqlite3_stmt* statement);
    static int OnBusy(void* picture, int count);
    sqlite3_stmt* Prepare(Statement which, Failure* failure);
    bool Missing(std::string_view object, bool property, Failure* failure);
    bool Refuse(Failure* failure) const;
    bool StepFailed(int rc, Failure* failure);
    // The write-ahead log's index header, as SQLite's shared memory holds it
    // now; false while the memory is not mapped yet.
    bool ReadLogHeader(uint32_t (&header)[12]) const;
    void StartRead();

    std::string folderPath_;
    std::string name_;
    bool writable_ = false;
    bool readOnly_ = true;
    Folder folder_;  // open while connected
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statements_[kCount] = {};

    int busyWaitMs_;
    Busy busy_ = Busy::kFree;
    bool writing_ = false;
    bool reading_ = false;         // a read transaction is kept open between calls
    uint32_t logHeader_[12] = {};  // as it was before that read began
    int64_t readStartMs_ = 0;
    int64_t waitStartMs_ = 0;
    int64_t waitedMs_ = 0;      // by the current call
    int64_t failedWaitMs_ = 0;  // by the call that marked the picture busy
};

// Creates a new picture file in one transaction; the file is removed again
// unless Finish succeeds.
class PictureWriter {
public:
    static std::unique_ptr<PictureWriter> Create(const std::string& file, Failure* failure);
    ~PictureWriter();
    PictureWriter(const PictureWriter&) = delete;
    PictureWriter& operator=(const PictureWriter&) = delete;

    // Properties added later belong to the object added last.
    bool AddObject(std::string_view name, Failure* failure);
    bool AddProperty(const PropertyData& property, Failure* failure);
    bool Finish(Failure* failure);

private:
    PictureWriter() = default;

    Folder folder_;
    std::string name_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insertObject_ = nullptr;
    sqlite3_stmt* insertProperty_ = nullptr;
    int64_t object_ = 0;
    bool created_ = false;  // the file is ours to remove
    bool finished_ = false;
};

bool WritePicture(const std::string& file, const std::vector<ObjectData>& objects, Failure* failure);

}  // namespace engsim
