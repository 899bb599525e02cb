#pragma once
/* The interface between the program and the Flash movie plug-in
 * ("libMakeFlash.so" in the program folder). Plain C, so that a plug-in can be
 * built by any compiler; every structure has a fixed layout.
 *
 * The plug-in exports:
 *   int32_t FlashPluginAbiVersion(void);          must return QZ_FLASH_PLUGIN_ABI
 *   void LoadTemplet(void* parentWidget, int32_t mode);
 *        parentWidget is the host's QWidget* that the plug-in builds its pages in
 *   void InitTemplet(const QzFlashCallbacks* table, const uint8_t* albumHeader,
 *                    const QzFlashPhoto* photos, int32_t highIndex, int32_t count);
 *        albumHeader: the album's 1,592-byte header; photos: count entries
 *        (highIndex is the highest index of the album's photo table); both
 *        stay valid while the host form is open. The table is valid for this
 *        call only: the plug-in keeps its own copy.
 *   void GetTempletInfo(TFlashTempletInfo* info);
 *
 * Strings are UTF-8 and only borrowed for the call. Pictures the host returns
 * belong to the plug-in, which calls their Release once done with them.
 * Everything runs on the host's user-interface thread. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QZ_FLASH_PLUGIN_ABI 1

/* The 76-byte information record the plug-in fills. */
typedef struct TFlashTempletInfo {
    uint8_t Reserved[68];   /* the plug-in's own */
    int32_t ClientWidth;    /* 68: the host form's client width */
    int32_t ClientHeight;   /* 72 */
} TFlashTempletInfo;

/* A text style, 64 bytes. */
typedef struct TFlashTextStyleRcd {
    uint8_t FontName[52];   /* length byte, then at most 51 bytes of the album code page */
    int32_t Color;          /* 52: 0x00BBGGRR */
    int32_t Size;           /* 56: points */
    uint8_t Bold;           /* 60 */
    uint8_t Italic;         /* 61 */
    uint8_t Underline;      /* 62 */
    uint8_t StrikeOut;      /* 63 */
} TFlashTextStyleRcd;

/* A picture: Height rows of Stride bytes, each pixel blue, green, red, alpha
 * with the colours multiplied by alpha. Width = Height = 0 is no picture. */
typedef struct QzFlashPicture {
    int32_t Width;
    int32_t Height;
    int32_t Stride;
    uint8_t* Pixels;
    /* Frees the pixels; the plug-in calls it once (it may be null for no picture). */
    void (*Release)(struct QzFlashPicture* picture);
    void* Owner;            /* the host's */
} QzFlashPicture;

/* One photo of the album: its 352-byte record as the album file stores it
 * (sound offset 0) and its JPEG bytes. */
typedef struct QzFlashPhoto {
    uint8_t Record[352];
    const uint8_t* Jpeg;
    int64_t JpegSize;
} QzFlashPhoto;

/* The ten services of the host, in this order. */
typedef struct QzFlashCallbacks {
    void (*CloseHost)(void);
    void (*ShowTextPanel1)(void* parentWidget, const char* text, const TFlashTextStyleRcd* style);
    void (*ShowTextPanel2)(void* parentWidget, const char* text, const TFlashTextStyleRcd* style);
    /* which: 0 the first display, any other value the second. */
    void (*SetTextLayer)(const char* text, const char* styleFile, const TFlashTextStyleRcd* style, int32_t which);
    /* Joins MP3 files; the joined file's name (UTF-8, NUL-terminated, cut to
     * fit) goes into the plug-in's buffer, "" when cancelled. */
    void (*MergeMusic)(char* fileName, int32_t capacity);
    void (*RenderText1)(QzFlashPicture* picture);
    void (*RenderText2)(QzFlashPicture* picture);
    /* 0 for a file that cannot be read as a GIF. */
    int32_t (*GifFrameCount)(const char* fileName);
    /* The frame's own rectangle; delay in hundredths of a second; disposal 1
     * when the frame restores the background (or has no control block), else
     * 0. An index outside the frames gives an empty picture. */
    void (*GetGifFrame)(const char* fileName, int32_t index, int32_t* delay, uint8_t* disposal,
                        QzFlashPicture* picture);
    void (*NoOp)(void);
} QzFlashCallbacks;

typedef int32_t (*TFlashPluginAbiVersion)(void);
typedef void (*TLoadTemplet)(void* parentWidget, int32_t mode);
typedef void (*TInitTemplet)(const QzFlashCallbacks* table, const uint8_t* albumHeader, const QzFlashPhoto* photos,
                             int32_t highIndex, int32_t count);
typedef void (*TGetTempletInfo)(TFlashTempletInfo* info);

#ifdef __cplusplus
}
static_assert(sizeof(TFlashTempletInfo) == 76);
static_assert(offsetof(TFlashTempletInfo, ClientWidth) == 68);
static_assert(offsetof(TFlashTempletInfo, ClientHeight) == 72);
static_assert(sizeof(TFlashTextStyleRcd) == 64);
static_assert(offsetof(TFlashTextStyleRcd, Color) == 52);
static_assert(offsetof(TFlashTextStyleRcd, Size) == 56);
static_assert(offsetof(TFlashTextStyleRcd, Bold) == 60);
static_assert(offsetof(TFlashTextStyleRcd, StrikeOut) == 63);
static_assert(offsetof(QzFlashPhoto, Jpeg) == 352);
#endif
