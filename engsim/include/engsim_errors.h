/* Classes of error that the engineering system's libraries put into E1 of an
 * ApiErrorRecord when a call fails. E2 then holds a detail: SQLite's extended
 * result code, a system errno value, or 0. */
#ifndef ENGSIM_ERRORS_H
#define ENGSIM_ERRORS_H

enum {
    ENGSIM_E_ARGUMENT = 0x00000001,    /* NULL pointer, malformed name, tag name too long, buffer too small */
    ENGSIM_E_STATE = 0x00000002,       /* not connected, no application pointer, project or picture not open */
    ENGSIM_E_NOT_FOUND = 0x00000003,   /* no such picture, object or property */
    ENGSIM_E_NOT_PICTURE = 0x00000004, /* the file is not a picture database, or it is damaged */
    ENGSIM_E_READ_ONLY = 0x00000005,   /* a write to a picture file that may not be written */
    ENGSIM_E_BUSY =
        0x00000006, /* another connection holds the picture; gave up after waiting, or at once after an earlier call waited in vain */
    ENGSIM_E_STORAGE = 0x00000007, /* any other failure of the file system or of SQLite */
    ENGSIM_E_EXISTS = 0x00000008,  /* the target picture of a save-as exists already */
    ENGSIM_E_INJECTED = 0x0000FA11 /* made to fail on purpose by ENGSIM_FAIL */
};

#endif
