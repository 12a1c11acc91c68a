/* The binary interface of the engineering system's two client libraries,
 * dmclient.dll and pdlcsapi.dll: the records they exchange, the callback
 * type and one function-pointer type per exported entry point.
 * Every entry point returns 0 on failure and nonzero on success. */
#ifndef ENGSIM_ABI_H
#define ENGSIM_ABI_H

#include <stddef.h>
#include <stdint.h>

/* The calling convention of every entry point and of the callbacks handed to
 * them: __stdcall, that of the Windows API, whose ...A entry points these
 * resemble. It decides on x86 alone, where the callee removes its arguments
 * from the stack; x86_64 and Linux have one convention. A test fixture of the
 * stand-in is built with another one by defining ENGSIM_CALL itself. */
#ifndef ENGSIM_CALL
#if defined(_WIN32)
#define ENGSIM_CALL __stdcall
#else
#define ENGSIM_CALL
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum { ENGSIM_ERROR_TEXT_SIZE = 512, ENGSIM_TAG_NAME_SIZE = 256 };

typedef struct ApiErrorRecord {
    uint32_t E1; /* class of error */
    uint32_t E2; /* detail: an SQLite or system code */
    uint32_t reserved[3];
    char text[ENGSIM_ERROR_TEXT_SIZE]; /* NUL-terminated */
} ApiErrorRecord;

typedef struct LinkRecord {
    int32_t LinkType;
    int32_t UpdateCycle;
    char TagName[ENGSIM_TAG_NAME_SIZE]; /* NUL-terminated */
} LinkRecord;

/* Called once per enumerated name before the enumeration returns. */
typedef int32_t(ENGSIM_CALL* ENGSIM_ENUM_CALLBACK)(const char* name, void* user);

/* dmclient.dll */
typedef int32_t(ENGSIM_CALL* PFN_DMConnectA)(const char* server, uint32_t flags, void* reserved, ApiErrorRecord* err);
typedef int32_t(ENGSIM_CALL* PFN_DMEnumOpenedProjectsA)(uint32_t* count, ENGSIM_ENUM_CALLBACK callback, void* user,
                                                        ApiErrorRecord* err);
typedef int32_t(ENGSIM_CALL* PFN_DMDisConnectA)(ApiErrorRecord* err);

/* pdlcsapi.dll */
typedef int32_t(ENGSIM_CALL* PFN_PDLCSGetOleAppPtr)(uint32_t flags, ApiErrorRecord* err);
typedef int32_t(ENGSIM_CALL* PFN_PDLCSDelOleAppPtr)(uint32_t flags);
typedef int32_t(ENGSIM_CALL* PFN_PDLCSOpenEx)(const char* project, const char* picture, uint32_t flags,
                                              ApiErrorRecord* err);
typedef int32_t(ENGSIM_CALL* PFN_PDLCSSetPropertyEx)(const char* project, const char* picture, const char* object,
                                                     const char* property, const char* value, ApiErrorRecord* err);
typedef int32_t(ENGSIM_CALL* PFN_PDLCSGetPropertyEx)(const char* project, const char* picture, const char* object,
                                                     const char* property, char* value, uint32_t valueSize,
                                                     ApiErrorRecord* err);
typedef int32_t(ENGSIM_CALL* PFN_PDLCSSave)(const char* project, const char* picture, ApiErrorRecord* err);
typedef int32_t(ENGSIM_CALL* PFN_PDLCSClose)(const char* project, const char* picture, ApiErrorRecord* err);
typedef int32_t(ENGSIM_CALL* PFN_PDLCSSaveAs)(const char* project, const char* picture, const char* newPicture,
                                              ApiErrorRecord* err);
typedef int32_t(ENGSIM_CALL* PFN_PDLCSEnumObjList)(const char* project, const char* picture,
                                                   ENGSIM_ENUM_CALLBACK callback, void* user, ApiErrorRecord* err);
typedef int32_t(ENGSIM_CALL* PFN_PDLCSEnumProperty)(const char* project, const char* picture, const char* object,
                                                    ENGSIM_ENUM_CALLBACK callback, void* user, ApiErrorRecord* err);
typedef int32_t(ENGSIM_CALL* PFN_PDLCSEnumPropertyEx)(const char* project, const char* picture, const char* object,
                                                      ENGSIM_ENUM_CALLBACK callback, void* user, uint32_t flags,
                                                      ApiErrorRecord* err);
typedef int32_t(ENGSIM_CALL* PFN_PDLCSGetLink)(const char* project, const char* picture, const char* object,
                                               const char* property, LinkRecord* link, ApiErrorRecord* err);
typedef int32_t(ENGSIM_CALL* PFN_PDLCSSetLink)(const char* project, const char* picture, const char* object,
                                               const char* property, const LinkRecord* link, ApiErrorRecord* err);

/* Every entry point, library by library, as X(name): one list for the
 * clients that look them all up. */
/* clang-format off */
#define ENGSIM_DMCLIENT_ENTRY_POINTS(X) X(DMConnectA) X(DMEnumOpenedProjectsA) X(DMDisConnectA)
#define ENGSIM_PDLCSAPI_ENTRY_POINTS(X) \
    X(PDLCSGetOleAppPtr) X(PDLCSDelOleAppPtr) X(PDLCSOpenEx) X(PDLCSSetPropertyEx) X(PDLCSGetPropertyEx) \
    X(PDLCSSave) X(PDLCSClose) X(PDLCSSaveAs) X(PDLCSEnumObjList) X(PDLCSEnumProperty) X(PDLCSEnumPropertyEx) \
    X(PDLCSGetLink) X(PDLCSSetLink)
/* clang-format on */

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(ApiErrorRecord) == 532, "ApiErrorRecord is 532 bytes");
static_assert(offsetof(ApiErrorRecord, E1) == 0 && offsetof(ApiErrorRecord, E2) == 4);
static_assert(offsetof(ApiErrorRecord, reserved) == 8 && offsetof(ApiErrorRecord, text) == 20);
static_assert(sizeof(LinkRecord) == 264, "LinkRecord is 264 bytes");
static_assert(offsetof(LinkRecord, LinkType) == 0 && offsetof(LinkRecord, UpdateCycle) == 4);
static_assert(offsetof(LinkRecord, TagName) == 8);
#else
_Static_assert(sizeof(ApiErrorRecord) == 532, "ApiErrorRecord is 532 bytes");
_Static_assert(sizeof(LinkRecord) == 264, "LinkRecord is 264 bytes");
#endif

#endif
