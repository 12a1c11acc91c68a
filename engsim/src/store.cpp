/*
 * Reads and changes picture databases through SQLite and fills new ones in a single transaction. A
 * call on an open picture passes Begin, which reconnects after a Release and decides whether the
 * shared read may go on; it then runs a statement and copies the results out before that statement
 * is reset. A failed SQLite step goes to StepFailed, which ends the shared read and turns the code
 * into a Failure. Step, OnBusy and StepFailed share the busy mark, which outlives a Release. A new
 * picture needs Create, AddObject before its properties, and Finish last; without a successful
 * Finish the destructor removes the file.
 */
#include "engsim/src/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "engsim/include/engsim_errors.h"
#include "engsim/src/platform.h"
#include "engsim/src/schema.h"
#include "engsim/src/text.h"

namespace engsim {

namespace {

// Leaves a statement ready for its next use, so that no statement keeps a
// read transaction (and with it an old view of the picture) open between calls.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* statement) : statement_(statement) {}
    // sqlite3_reset repeats the error of the last step, which the caller has handled by then, so
    // its result is dropped. Bindings survive the reset.
    ~ResetOnExit() { sqlite3_reset(statement_); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* statement_;
};

// SQLITE_STATIC makes SQLite keep the pointer, not a copy: the bytes must live until the statement
// has been stepped. The pointers left after a call do no harm because callers bind every parameter
// again before the next step.
void Bind(sqlite3_stmt* statement, int index, std::string_view bytes)
{
    // A NULL pointer would bind SQL NULL; an empty name is an empty BLOB.
    sqlite3_bind_blob(statement, index, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_STATIC);
}

// The view points into SQLite's own memory and dies with the next step, reset or finalize, so
// callers copy what they keep. An empty BLOB comes back as a null pointer with length 0.
std::string_view Column(sqlite3_stmt* statement, int index)
{
    const void* data = sqlite3_column_blob(statement, index);
    return {static_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(statement, index))};
}

// The steady clock does not follow changes of the system time. Its values mean something only as
// differences.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Busy callers see how long the call waited; `wait` tells it.
bool FailFromSqlite(sqlite3* db, int rc, Failure* failure, const std::string& wait = "")
{
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // Extended codes carry the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and
    // 517 & 0xFF gives 5, SQLITE_BUSY. The failure's detail keeps the full code.
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Fail(failure, ENGSIM_E_BUSY, rc,
                    "the picture is locked by another connection (" + wait + "): " + message);
    case SQLITE_READONLY:
        return Fail(failure, ENGSIM_E_READ_ONLY, rc, "the picture file may not be written: " + message);
    case SQLITE_NOTADB: return Fail(failure, ENGSIM_E_NOT_PICTURE, rc, "not a picture database: " + message);
    case SQLITE_CORRUPT: return Fail(failure, ENGSIM_E_NOT_PICTURE, rc, "the picture database is damaged: " + message);
    default: return Fail(failure, ENGSIM_E_STORAGE, rc, message);
    }
}

bool FailFromErrno(int error, const std::string& what, Failure* failure)
{
    // The detail is the errno value itself; PictureWriter::Create reads it back to build its own
    // message.
    return Fail(failure, error == ENOENT || error == ENOTDIR ? ENGSIM_E_NOT_FOUND : ENGSIM_E_STORAGE,
                static_cast<uint32_t>(error), what + ": " + std::strerror(error));
}

bool RefuseExisting(const Folder& folder, const std::string& name, Failure* failure)
{
    // EEXIST is supplied here, as no system call failed.
    if (folder.Exists(name)) return Fail(failure, ENGSIM_E_EXISTS, EEXIST, "a file of that name exists already");
    return true;
}

// Opens the folder that holds a file; the file's own name goes to *name.
bool OpenFolderOf(const std::string& file, Folder* folder, std::string* folderPath, std::string* name, Failure* failure)
{
    // Both parts are filled before the folder is opened, so the caller can name the folder even
    // when opening fails.
    SplitPath(file, folderPath, name);
    int error = folder->Open(*folderPath);
    return error == 0 || FailFromErrno(error, "no such picture file", failure);
}

// The first six waits take 1, 2, 5, 10, 20 and 50 ms, 88 ms together; from count 6 on each takes
// 100 ms.
int Delay(int count)
{
    static const int kDelays[] = {1, 2, 5, 10, 20, 50};
    return count < 6 ? kDelays[count] : 100;
}

}  // namespace

// The result is always false, so a caller can record the failure and leave in one return
// statement. The failure pointer must not be null.
bool Fail(Failure* failure, uint32_t cls, uint32_t detail, std::string cause)
{
    failure->cls = cls;
    failure->detail = detail;
    failure->cause = std::move(cause);
    return false;
}

// Connects at once, so that a missing file or one of another kind is reported here and not by the
// first read. On a null return the half-opened picture is destroyed, and its destructor gives back
// what it had taken.
std::unique_ptr<Picture> Picture::Open(const std::string& file, bool readOnly, Failure* failure, int busyWaitMs)
{
    std::unique_ptr<Picture> picture(new Picture(busyWaitMs));
    Folder& folder = picture->folder_;
    // A reference, because OpenFolderOf fills name_ only below.
    const std::string& name = picture->name_;
    if (!OpenFolderOf(file, &folder, &picture->folderPath_, &picture->name_, failure)) return nullptr;
    FileInfo info;
    if (int error = folder.Stat(name, &info)) {
        FailFromErrno(error, "no such picture file", failure);
        return nullptr;
    }
    if (!info.regular) {
        Fail(failure, ENGSIM_E_NOT_FOUND, 0, "not a picture file (a folder or a special file)");
        return nullptr;
    }
    // Root may write any file, so the mode bits decide as well. A connection
    // opened read-only by SQLite leaves its shared-memory file behind, so the
    // file is opened for writing whenever the system allows, and the
    // connection is kept from writing instead.
    picture->writable_ = folder.MayWrite(name);
    // Kept apart from writable_, which picks SQLite's open flags: a writable file opened with
    // readOnly set has writable_ true and readOnly_ true, so it is opened read-write and then held
    // back by query_only.
    picture->readOnly_ = readOnly || !info.ownerWritable || !picture->writable_;
    if (!picture->Begin(false, failure)) return nullptr;
    return picture;
}

// Opens the database, proves that it is a picture and applies the settings. Once the database open
// has been tried, a failure ends in Release, so no half-made connection stays behind for the next
// call.
bool Picture::Connect(Failure* failure)
{
    // On the first connect Open has opened the folder already; after a Release it must be opened
    // again.
    if (!folder_.isOpen()) {
        int error = folder_.Open(folderPath_);
        if (error) return FailFromErrno(error, "the picture's folder cannot be opened", failure);
    }
    // NOMUTEX drops SQLite's lock on the connection, so two threads must not use one picture at
    // the same time.
    int flags = (writable_ ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(folder_.SqlitePath(name_).c_str(), &db_, flags, Folder::SqliteVfs());
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db_, 1);
        // Installed before the first query, so that the query waits for a locked file as well.
        sqlite3_busy_handler(db_, OnBusy, this);
        sqlite3_stmt* query = nullptr;
        rc = sqlite3_prepare_v2(db_, schema::kApplicationIdQuery, -1, &query, nullptr);
        // This step is the first to read the file, so content that is no SQLite database shows up
        // here and not in sqlite3_open_v2.
        if (rc == SQLITE_OK) rc = sqlite3_step(query);
        int id = rc == SQLITE_ROW ? sqlite3_column_int(query, 0) : 0;
        sqlite3_finalize(query);
        // An empty file is a valid SQLite database with application id 0 and is turned away here
        // too.
        if (rc == SQLITE_ROW && id != schema::kApplicationId) {
            Release();
            return Fail(failure, ENGSIM_E_NOT_PICTURE, 0, "not a picture database (a SQLite file of another kind)");
        }
        if (rc == SQLITE_ROW && writable_)
            rc = sqlite3_exec(db_, readOnly_ ? schema::kReadOnlySettings : schema::kConnectionSettings, nullptr,
                              nullptr, nullptr);
        else if (rc == SQLITE_ROW)
            rc = SQLITE_OK;
    }
    if (rc == SQLITE_OK) return true;
    // The system may know better why the file would not open: another program holding it.
    const std::string file = folderPath_ + platform::kPathSeparator + name_;
    // StepFailed must come before Release, because it takes the message from the open connection.
    if ((rc & 0xFF) != SQLITE_CANTOPEN || !platform::ExplainOpenFailure(file, failure)) StepFailed(rc, failure);
    Release();
    return false;
}

// The order matters: ending the read needs the connection, and the statements must go before it.
// Null slots make Prepare compile them again on the next connection. Calling this on a released
// picture changes nothing.
void Picture::Release()
{
    EndRead();
    for (sqlite3_stmt*& statement : statements_) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
    folder_.Close();
}

bool Picture::Begin(bool writing, Failure* failure)
{
    // Set before Connect, because the busy handler may run while connecting and looks at writing_.
    writing_ = writing;
    // SQLite can report a lock without asking the busy handler; the 0 then stands, instead of an
    // earlier call's wait.
    waitedMs_ = 0;
    if (!db_ && !Connect(failure)) return false;
    // A shared read goes on only for another read, with an unchanged log header and an age below
    // kSharedReadMs. One begun at 1000 ms serves a call at 1009 ms, but at 1010 ms a new one
    // begins. A write has to end it: inside the open transaction the change would stay uncommitted
    // after its call returned.
    if (reading_) {
        // Another connection's commit, or a write of this one, ends the shared
        // read: every call sees every commit made before it.
        uint32_t header[12];
        if (writing || !ReadLogHeader(header) || std::memcmp(header, logHeader_, sizeof header) != 0 ||
            NowMs() - readStartMs_ >= kSharedReadMs)
            EndRead();
    }
    // A failure to start the shared read is not reported; the call's own statement then reads in a
    // transaction of its own.
    if (!writing && !reading_ && platform::kReadsOutlastCalls) StartRead();
    return true;
}

bool Picture::ReadLogHeader(uint32_t (&header)[12]) const
{
    // Asks SQLite for the file object beneath the connection. Shared-memory methods exist from
    // version 2 of its method table on, so both the version and the pointer are tested before the
    // call.
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods ||
        file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return false;
    // The extend argument below is 0, so a region that does not exist yet is not created: memory
    // stays null and the result is false.
    volatile void* memory = nullptr;
    // Region 0 is mapped by the first transaction; asking again costs no system call.
    if (file->pMethods->xShmMap(file, 0, 32768, 0, &memory) != SQLITE_OK || !memory) return false;
    // The first copy of the header: another connection's commit changes its
    // frame count, checksums or salts.
    const volatile uint32_t* words = static_cast<const volatile uint32_t*>(memory);
    for (int i = 0; i < 12; ++i) header[i] = words[i];
    return true;
}

// The header is taken before the transaction begins: a commit in between
// only makes the next call begin anew.
void Picture::StartRead()
{
    // On false, reading_ stays false, so the content of logHeader_ is not consulted.
    if (!ReadLogHeader(logHeader_)) {
        // Not mapped yet: this call reads on its own, and maps it.
        return;
    }
    Failure ignored;
    sqlite3_stmt* begin = Prepare(kBegin, &ignored);
    // A plain BEGIN is deferred and takes no lock: the view of the picture is fixed by the first
    // SELECT after it, hence later than the header copied above.
    reading_ = begin && sqlite3_step(begin) == SQLITE_DONE;
    if (begin) sqlite3_reset(begin);
    readStartMs_ = NowMs();
}

// Ends the shared read and leaves the connection outside a transaction. Rows still being read are
// lost, so views obtained from Column are dead afterwards.
void Picture::EndRead()
{
    if (!reading_) return;
    // Cleared first: if Prepare fails below, it calls StepFailed, which calls EndRead again, and
    // that inner call must return at once.
    reading_ = false;
    // After some errors SQLite rolls back by itself; a COMMIT would then fail for want of a
    // transaction.
    if (sqlite3_get_autocommit(db_)) return;
    // A SELECT that is still active would hold the read transaction open beyond the COMMIT.
    for (sqlite3_stmt* statement : statements_)
        if (statement) sqlite3_reset(statement);
    Failure ignored;
    sqlite3_stmt* commit = Prepare(kCommit, &ignored);
    int rc = commit ? sqlite3_step(commit) : SQLITE_ERROR;
    if (commit) sqlite3_reset(commit);
    // Otherwise the connection would stay inside the transaction. Nothing is lost, as it held only
    // reads.
    if (rc != SQLITE_DONE) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

int Picture::Step(sqlite3_stmt* statement)
{
    int rc = sqlite3_step(statement);
    // A read that got through proves nothing about the write lock, so it clears kForReading but
    // leaves kForWriting; a write that got through clears either.
    if ((rc == SQLITE_ROW || rc == SQLITE_DONE) && (writing_ || busy_ == Busy::kForReading)) busy_ = Busy::kFree;
    return rc;
}

// SQLite's busy handler: waits in growing steps up to the allowed time, or
// not at all while an earlier call found the same lock held to its end.
int Picture::OnBusy(void* self, int count)
{
    auto* picture = static_cast<Picture*>(self);
    int64_t now = NowMs();
    // SQLite counts from 0 for each lock it waits for, so 0 starts the clock.
    if (count == 0) picture->waitStartMs_ = now;
    int64_t waited = now - picture->waitStartMs_;
    // A picture held against readers is held against writers too, so kForReading stops every call,
    // while kForWriting stops writes and lets reads wait.
    bool atOnce = picture->busy_ == Busy::kForReading || (picture->busy_ == Busy::kForWriting && picture->writing_);
    // Returning 0 makes SQLite give up with SQLITE_BUSY, and StepFailed reports the time stored
    // here. With a busyWaitMs_ of 0 the first call already ends here.
    if (atOnce || waited >= picture->busyWaitMs_) {
        picture->waitedMs_ = waited;
        return 0;
    }
    // The last sleep is cut to the time left. With 2000 ms allowed and exact sleeps, 88 ms of
    // short waits and nineteen of 100 ms make 1988, so the next one lasts 12 ms.
    sqlite3_sleep(static_cast<int>(std::min<int64_t>(Delay(count), picture->busyWaitMs_ - waited)));
    return 1;
}

Picture::~Picture()
{
    Release();
}

// Compiles a statement on first use and keeps it until Release; callers must not finalize it.
// After a failure the slot is null, so the next call tries again.
sqlite3_stmt* Picture::Prepare(Statement which, Failure* failure)
{
    if (statements_[which]) return statements_[which];
    // The order must match the Statement enum, whose values index this array. A text missing at
    // the end would still compile and leave a null pointer.
    static const char* const kText[kCount] = {
        schema::kObjects,  schema::kObjectId, schema::kProperties, schema::kGetLink, schema::kSetLink,
        schema::kGetValue, schema::kSetValue, schema::kCheckpoint, "BEGIN",          "COMMIT"};
    int rc = sqlite3_prepare_v3(db_, kText[which], -1, SQLITE_PREPARE_PERSISTENT, &statements_[which], nullptr);
    if (rc != SQLITE_OK) {
        StepFailed(rc, failure);
        // A picture file of the right kind but without the tables.
        if ((rc & 0xFF) == SQLITE_ERROR) failure->cls = ENGSIM_E_NOT_PICTURE;
        return nullptr;
    }
    return statements_[which];
}

// Always returns false. Errors other than locks leave the busy mark as it is; a lock error sets or
// raises it, so that later calls need not wait in vain again.
bool Picture::StepFailed(int rc, Failure* failure)
{
    if (db_) EndRead();
    int primary = rc & 0xFF;
    if (primary != SQLITE_BUSY && primary != SQLITE_LOCKED) return FailFromSqlite(db_, rc, failure);
    std::string wait = "waited " + std::to_string(waitedMs_) + " ms";
    // Taken before busy_ changes below, as it tells whether this call was refused because of an
    // earlier one.
    bool marked = busy_ == Busy::kForReading || (busy_ == Busy::kForWriting && writing_);
    // If a first read waited 2000 ms in vain, the next one reports "waited 0 ms, as an earlier
    // call waited 2000 ms in vain", and failedWaitMs_ keeps the 2000.
    if (marked && waitedMs_ == 0)
        wait += ", as an earlier call waited " + std::to_string(failedWaitMs_) + " ms in vain";
    else
        failedWaitMs_ = waitedMs_;
    // Relies on the enum's order: a failed write raises kFree to kForWriting but must not lower
    // kForReading.
    busy_ = writing_ ? std::max(busy_, Busy::kForWriting) : Busy::kForReading;
    return FailFromSqlite(db_, rc, failure, wait);
}

bool Picture::Refuse(Failure* failure) const
{
    // Supplies the code SQLite would use, although SQLite was not asked.
    return Fail(failure, ENGSIM_E_READ_ONLY, SQLITE_READONLY, "the picture file is read-only");
}

// Called when a lookup found nothing: tells a missing object from a missing
// property. Returns true only when the object exists and no property was asked.
bool Picture::Missing(std::string_view object, bool property, Failure* failure)
{
    // A statement of its own, so the caller's statement may still be active.
    sqlite3_stmt* statement = Prepare(kObjectId, failure);
    if (!statement) return false;
    ResetOnExit reset(statement);
    Bind(statement, 1, object);
    int rc = Step(statement);
    if (rc == SQLITE_DONE) return Fail(failure, ENGSIM_E_NOT_FOUND, 0, "no such object");
    if (rc != SQLITE_ROW) return StepFailed(rc, failure);
    if (property) return Fail(failure, ENGSIM_E_NOT_FOUND, 0, "no such property");
    return true;
}

// Names are appended in id order to what the vector holds. An empty picture is a success without
// names; after a failure the names read so far remain.
bool Picture::Objects(std::vector<std::string>* names, Failure* failure)
{
    if (!Begin(false, failure)) return false;
    sqlite3_stmt* statement = Prepare(kObjects, failure);
    if (!statement) return false;
    ResetOnExit reset(statement);
    int rc;
    while ((rc = Step(statement)) == SQLITE_ROW) names->emplace_back(Column(statement, 0));
    return rc == SQLITE_DONE || StepFailed(rc, failure);
}

bool Picture::Properties(std::string_view object, std::vector<std::string>* names, Failure* failure)
{
    if (!Begin(false, failure)) return false;
    sqlite3_stmt* statement = Prepare(kProperties, failure);
    if (!statement) return false;
    ResetOnExit reset(statement);
    Bind(statement, 1, object);
    // The vector may come in with names in it, so growth, not emptiness, shows whether rows were
    // found. Without rows, Missing decides: an existing object without properties is a success, an
    // unknown one a failure.
    size_t before = names->size();
    int rc;
    while ((rc = Step(statement)) == SQLITE_ROW) names->emplace_back(Column(statement, 0));
    if (rc != SQLITE_DONE) return StepFailed(rc, failure);
    return names->size() != before || Missing(object, false, failure);
}

bool Picture::GetLink(std::string_view object, std::string_view property, LinkRecord* link, Failure* failure)
{
    if (!Begin(false, failure)) return false;
    sqlite3_stmt* statement = Prepare(kGetLink, failure);
    if (!statement) return false;
    ResetOnExit reset(statement);
    Bind(statement, 1, object);
    Bind(statement, 2, property);
    // The object's name and the property's name within it are unique, so there is one row at most
    // and one step is enough.
    int rc = Step(statement);
    if (rc == SQLITE_ROW) {
        std::string_view tag = Column(statement, 2);
        // Cut short, the name would be written back cut by the next change.
        if (tag.size() >= sizeof link->TagName)
            return Fail(failure, ENGSIM_E_NOT_PICTURE, 0,
                        "the picture is damaged: the stored tag name has " + std::to_string(tag.size()) +
                            " bytes, a link record holds " + std::to_string(sizeof link->TagName - 1) + " at most");
        link->LinkType = sqlite3_column_int(statement, 0);
        link->UpdateCycle = sqlite3_column_int(statement, 1);
        // Clears what an earlier use left and supplies the closing NUL, as the check above leaves
        // at least one byte free.
        std::memset(link->TagName, 0, sizeof link->TagName);
        // An empty tag name has a null data pointer, which memcpy must not be given even for
        // length 0.
        if (!tag.empty()) std::memcpy(link->TagName, tag.data(), tag.size());
        return true;
    }
    if (rc == SQLITE_DONE) return Missing(object, true, failure);
    return StepFailed(rc, failure);
}

bool Picture::SetLink(std::string_view object, std::string_view property, int32_t linkType, int32_t updateCycle,
                      std::string_view tagName, Failure* failure)
{
    // Tested before Begin, so that a refused write neither reconnects nor ends the shared read.
    if (readOnly_) return Refuse(failure);
    if (!Begin(true, failure)) return false;
    sqlite3_stmt* statement = Prepare(kSetLink, failure);
    if (!statement) return false;
    ResetOnExit reset(statement);
    Bind(statement, 1, object);
    Bind(statement, 2, property);
    sqlite3_bind_int(statement, 3, linkType);
    sqlite3_bind_int(statement, 4, updateCycle);
    Bind(statement, 5, tagName);
    // Begin has ended the shared read, so the UPDATE is its own transaction: SQLITE_DONE means
    // that it is committed.
    int rc = Step(statement);
    if (rc != SQLITE_DONE) return StepFailed(rc, failure);
    // The count covers matched rows, even if the new values equal the old ones. Zero therefore
    // means an unknown object or property, and Missing, asked about a property, returns false with
    // the reason.
    return sqlite3_changes(db_) != 0 || Missing(object, true, failure);
}

bool Picture::GetValue(std::string_view object, std::string_view property, std::string* value, Failure* failure)
{
    if (!Begin(false, failure)) return false;
    sqlite3_stmt* statement = Prepare(kGetValue, failure);
    if (!statement) return false;
    ResetOnExit reset(statement);
    Bind(statement, 1, object);
    Bind(statement, 2, property);
    int rc = Step(statement);
    if (rc == SQLITE_ROW) {
        // Copied before reset runs at the end of the function and ends the life of the view.
        value->assign(Column(statement, 0));
        return true;
    }
    if (rc == SQLITE_DONE) return Missing(object, true, failure);
    return StepFailed(rc, failure);
}

bool Picture::SetValue(std::string_view object, std::string_view property, std::string_view value, Failure* failure)
{
    if (readOnly_) return Refuse(failure);
    if (!Begin(true, failure)) return false;
    sqlite3_stmt* statement = Prepare(kSetValue, failure);
    if (!statement) return false;
    ResetOnExit reset(statement);
    Bind(statement, 1, object);
    Bind(statement, 2, property);
    // An empty value is stored as an empty BLOB, since the column does not accept NULL.
    Bind(statement, 3, value);
    int rc = Step(statement);
    if (rc != SQLITE_DONE) return StepFailed(rc, failure);
    return sqlite3_changes(db_) != 0 || Missing(object, true, failure);
}

bool Picture::Checkpoint(Failure* failure)
{
    if (readOnly_) return Refuse(failure);
    // Counts as a write, which ends this picture's own shared read; a checkpoint cannot run inside
    // a transaction.
    if (!Begin(true, failure)) return false;
    sqlite3_stmt* statement = Prepare(kCheckpoint, failure);
    if (!statement) return false;
    ResetOnExit reset(statement);
    // Not Step: an incomplete checkpoint says nothing about the write lock,
    // so it neither marks the picture busy nor clears the mark.
    int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW) return StepFailed(rc, failure);
    if (sqlite3_column_int(statement, 0) != 0)
        return Fail(failure, ENGSIM_E_BUSY, SQLITE_BUSY,
                    "another connection is using the picture, so its file could not be completed (waited " +
                        std::to_string(waitedMs_) + " ms)");
    // A complete TRUNCATE checkpoint had the write lock and got past all readers of the log, so
    // either mark is out of date.
    busy_ = Busy::kFree;
    return true;
}

bool Picture::CopyTo(const std::string& name, Failure* failure)
{
    if (!Begin(false, failure) || !RefuseExisting(folder_, name, failure)) return false;
    EndRead();  // VACUUM runs outside a transaction
    // Must outlive the statement, which keeps a pointer to these characters.
    const std::string file = folder_.SqlitePath(name);
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db_, schema::kCopyTo, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(statement, 1, file.c_str(), -1, SQLITE_STATIC);
        rc = Step(statement);
    }
    bool copied = rc == SQLITE_DONE || StepFailed(rc, failure);
    sqlite3_finalize(statement);
    if (copied) {
        // The copy keeps the picture's header but starts with a rollback journal.
        sqlite3* copy = nullptr;
        rc = sqlite3_open_v2(file.c_str(), &copy, SQLITE_OPEN_READWRITE, Folder::SqliteVfs());
        if (rc == SQLITE_OK) rc = sqlite3_exec(copy, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        // The message belongs to the copy's connection, so it is fetched before that is closed.
        if (rc != SQLITE_OK) copied = FailFromSqlite(copy, rc, failure);
        sqlite3_close_v2(copy);
    }
    // Removes a partly made copy. A file found under that name at the start is not touched,
    // because that case returned earlier.
    if (!copied) folder_.Remove(name);
    return copied;
}

// Reads everything with one statement, so all objects come from the same state of the picture.
// After a failure the objects read so far stay in the vector.
bool Picture::ReadAll(std::vector<ObjectData>* objects, Failure* failure)
{
    if (!Begin(false, failure)) return false;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db_, schema::kReadAll, -1, &statement, nullptr);
    if (rc != SQLITE_OK) return StepFailed(rc, failure);
    int64_t lastObject = 0;
    while ((rc = Step(statement)) == SQLITE_ROW) {
        int64_t id = sqlite3_column_int64(statement, 0);
        // Rows arrive sorted by object, so a changed id starts a new one. Rows (1, a), (1, b), (2,
        // NULL) give object 1 with two properties and object 2 with none.
        if (objects->empty() || id != lastObject) {
            objects->push_back({std::string(Column(statement, 1)), {}});
            lastObject = id;
        }
        // The LEFT JOIN delivers an object without properties as one row of NULLs; a stored
        // property name cannot be NULL.
        if (sqlite3_column_type(statement, 2) == SQLITE_NULL) continue;
        PropertyData property;
        property.name = Column(statement, 2);
        property.linkType = sqlite3_column_int(statement, 3);
        property.updateCycle = sqlite3_column_int(statement, 4);
        property.tagName = Column(statement, 5);
        property.value = Column(statement, 6);
        objects->back().properties.push_back(std::move(property));
    }
    bool ok = rc == SQLITE_DONE || StepFailed(rc, failure);
    sqlite3_finalize(statement);
    return ok;
}

std::unique_ptr<PictureWriter> PictureWriter::Create(const std::string& file, Failure* failure)
{
    std::unique_ptr<PictureWriter> writer(new PictureWriter());
    std::string folderPath;
    if (!OpenFolderOf(file, &writer->folder_, &folderPath, &writer->name_, failure)) {
        // Replaces the text from OpenFolderOf, which speaks of a missing picture, while here the
        // file is not expected to exist.
        failure->cause =
            "cannot open the folder " + Quoted(folderPath) + ": " + std::strerror(static_cast<int>(failure->detail));
        return nullptr;
    }
    if (!RefuseExisting(writer->folder_, writer->name_, failure)) return nullptr;
    // Set after the check, so that the destructor does not remove a file found there, and before
    // the open, which may leave a file behind even if it fails.
    writer->created_ = true;
    int rc = sqlite3_open_v2(writer->folder_.SqlitePath(writer->name_).c_str(), &writer->db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, Folder::SqliteVfs());
    sqlite3* db = writer->db_;
    if (rc != SQLITE_OK) {
        FailFromSqlite(db, rc, failure);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    // A new file needs no journal while it is filled: it is removed if filling fails.
    std::string setup = "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;";
    // The tables are created inside the transaction just begun, which stays open until Finish
    // commits it. The inserts can be prepared only once the tables exist.
    setup += schema::kCreate;
    rc = sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, schema::kInsertObject, -1, &writer->insertObject_, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, schema::kInsertProperty, -1, &writer->insertProperty_, nullptr);
    if (rc != SQLITE_OK) {
        FailFromSqlite(db, rc, failure);
        return nullptr;
    }
    return writer;
}

// Finalizing and closing null pointers does nothing, so this also works after Finish or an early
// failure. The connection is closed before the removal, as some systems refuse to remove an open
// file.
PictureWriter::~PictureWriter()
{
    sqlite3_finalize(insertObject_);
    sqlite3_finalize(insertProperty_);
    sqlite3_close_v2(db_);
    if (created_ && !finished_) folder_.Remove(name_);
}

bool PictureWriter::AddObject(std::string_view name, Failure* failure)
{
    ResetOnExit reset(insertObject_);
    Bind(insertObject_, 1, name);
    int rc = sqlite3_step(insertObject_);
    // Bind never passes NULL, so the constraint that can fail is the unique name. object_ then
    // still points to the object added before.
    if ((rc & 0xFF) == SQLITE_CONSTRAINT)
        return Fail(failure, ENGSIM_E_ARGUMENT, rc, "two objects named " + Quoted(name));
    if (rc != SQLITE_DONE) return FailFromSqlite(db_, rc, failure);
    // Kept at once, because each inserted property changes SQLite's last row id too.
    object_ = sqlite3_last_insert_rowid(db_);
    return true;
}

bool PictureWriter::AddProperty(const PropertyData& property, Failure* failure)
{
    // Generated ids start at 1, so 0 means that no object has been added.
    if (object_ == 0) return Fail(failure, ENGSIM_E_ARGUMENT, 0, "a property needs an object");
    // One byte is left for the NUL that ends the name in a link record.
    if (property.tagName.size() >= ENGSIM_TAG_NAME_SIZE)
        return Fail(failure, ENGSIM_E_ARGUMENT, 0,
                    "the tag name of property " + Quoted(property.name) + " is longer than " +
                        std::to_string(ENGSIM_TAG_NAME_SIZE - 1) + " bytes");
    ResetOnExit reset(insertProperty_);
    sqlite3_bind_int64(insertProperty_, 1, object_);
    Bind(insertProperty_, 2, property.name);
    sqlite3_bind_int(insertProperty_, 3, property.linkType);
    sqlite3_bind_int(insertProperty_, 4, property.updateCycle);
    Bind(insertProperty_, 5, property.tagName);
    Bind(insertProperty_, 6, property.value);
    int rc = sqlite3_step(insertProperty_);
    // Names are unique per object; the same name in another object is accepted.
    if ((rc & 0xFF) == SQLITE_CONSTRAINT)
        return Fail(failure, ENGSIM_E_ARGUMENT, rc, "two properties named " + Quoted(property.name) + " in one object");
    return rc == SQLITE_DONE || FailFromSqlite(db_, rc, failure);
}

bool PictureWriter::Finish(Failure* failure)
{
    // sqlite3_close below refuses to close while statements exist. The pointers are then cleared
    // so that the destructor does not finalize them twice.
    sqlite3_finalize(insertObject_);
    sqlite3_finalize(insertProperty_);
    insertObject_ = insertProperty_ = nullptr;
    // The COMMIT comes first, as the journal mode cannot change to WAL inside a transaction. The
    // mode is stored in the file and holds for later connections.
    int rc = sqlite3_exec(db_, "COMMIT; PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return FailFromSqlite(db_, rc, failure);
    // Unlike sqlite3_close_v2, this call reports a connection that is still in use.
    rc = sqlite3_close(db_);
    db_ = nullptr;
    if (rc != SQLITE_OK) return Fail(failure, ENGSIM_E_STORAGE, rc, sqlite3_errstr(rc));
    // Set last: after a failure in any step above, the destructor still removes the file.
    finished_ = true;
    return true;
}

// Ids grow in the order of the vectors, so ReadAll returns objects and properties in that same
// order. An early return destroys the writer and with it the unfinished file.
bool WritePicture(const std::string& file, const std::vector<ObjectData>& objects, Failure* failure)
{
    auto writer = PictureWriter::Create(file, failure);
    if (!writer) return false;
    for (const ObjectData& object : objects) {
        if (!writer->AddObject(object.name, failure)) return false;
        for (const PropertyData& property : object.properties)
            if (!writer->AddProperty(property, failure)) return false;
    }
    return writer->Finish(failure);
}

}  // namespace engsim
