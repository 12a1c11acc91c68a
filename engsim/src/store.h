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

struct sqlite3;
struct sqlite3_stmt;

namespace engsim {

// How long a call waits for a picture that another connection holds.
inline constexpr int kBusyTimeoutMs = 2000;

// Why something failed: E1 and E2 of an error record and a readable cause.
struct Failure {
    uint32_t cls = 0;
    uint32_t detail = 0;
    std::string cause;
};

bool Fail(Failure* failure, uint32_t cls, uint32_t detail, std::string cause);
// SQLite's result codes are non-negative ints; E2 carries them as they are.
inline bool Fail(Failure* failure, uint32_t cls, int sqliteCode, std::string cause) {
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
class Picture {
public:
    static std::unique_ptr<Picture> Open(const std::string& file, bool readOnly, Failure* failure);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool readOnly() const { return readOnly_; }

    bool Objects(std::vector<std::string>* names, Failure* failure);
    bool Properties(std::string_view object, std::vector<std::string>* names, Failure* failure);
    // Fills the record only on success; the tag name always ends in a NUL.
    bool GetLink(std::string_view object, std::string_view property, LinkRecord* link, Failure* failure);
    bool SetLink(std::string_view object, std::string_view property, int32_t linkType, int32_t updateCycle,
                 std::string_view tagName, Failure* failure);
    bool GetValue(std::string_view object, std::string_view property, std::string* value, Failure* failure);
    bool SetValue(std::string_view object, std::string_view property, std::string_view value, Failure* failure);
    bool Checkpoint(Failure* failure);
    // Writes a copy to a new file, which must not exist yet.
    bool CopyTo(const std::string& file, Failure* failure);
    bool ReadAll(std::vector<ObjectData>* objects, Failure* failure);

private:
    enum Statement { kObjects, kObjectId, kProperties, kGetLink, kSetLink, kGetValue, kSetValue, kCheckpoint, kCount };

    Picture(sqlite3* db, bool readOnly) : db_(db), readOnly_(readOnly) {}
    sqlite3_stmt* Prepare(Statement which, Failure* failure);
    bool Missing(std::string_view object, bool property, Failure* failure);
    bool Refuse(Failure* failure) const;
    bool StepFailed(int rc, Failure* failure);

    sqlite3* db_;
    bool readOnly_;
    sqlite3_stmt* statements_[kCount] = {};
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
    PictureWriter(sqlite3* db, std::string file) : db_(db), file_(std::move(file)) {}

    sqlite3* db_;
    std::string file_;
    sqlite3_stmt* insertObject_ = nullptr;
    sqlite3_stmt* insertProperty_ = nullptr;
    int64_t object_ = 0;
    bool finished_ = false;
};

bool WritePicture(const std::string& file, const std::vector<ObjectData>& objects, Failure* failure);

}  // namespace engsim
