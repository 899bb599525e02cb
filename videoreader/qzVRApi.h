#pragma once
/*
 * The video reader libraries libqzVR.so and libqzVR1.so: eight C functions that
 * open video files into numbered slots and hand out their frames as 24-bit BGR
 * pictures, by frame number or by time, with frame counts and lengths.
 *
 * The program loads a library at run time from its own folder (dlopen) and
 * binds the functions by name (dlsym); the pointer types below are for that.
 * Both libraries export the same names with the same types:
 *   libqzVR.so  converts decoded pictures with its own code; it refuses
 *               (AddVideoFile false) H.264 video and pictures in a pixel
 *               format its conversion does not handle, and the caller then
 *               turns to libqzVR1.so;
 *   libqzVR1.so converts every pixel format through libswscale.
 *
 * Calling order: AddVideoFile first; then the getters and MpgSetLoop; frames
 * with GetFrameID / GetFrameByTime; RemoveVideoFile last. A library may be used
 * from several threads; each slot's calls are serialised inside the library.
 */
#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The libraries build with hidden visibility; these eight are their exports. */
#define QZVR_API __attribute__((visibility("default")))

/*
 * One slot's current frame (the "bitmap handle"). The slot owns it: the
 * pointer stays the same and valid from AddVideoFile until RemoveVideoFile of
 * that slot; its pixels are overwritten by the slot's next decode. The caller
 * copies the picture out at once and never frees or writes it.
 */
typedef struct QzVRBitmap {
    int32_t Width;      /* pixels, the video's picture width */
    int32_t Height;     /* rows, the video's picture height */
    int32_t Stride;     /* bytes from the start of one row to the next (>= Width * 3) */
    int32_t Reserved;   /* zero */
    uint8_t* Bits;      /* Height rows of Stride bytes, top row first; each pixel B, G, R */
} QzVRBitmap;

/* Opens FileName (zero-terminated 8-bit path) in a free slot; Index gets the
   slot number. False when the file cannot be opened as a video (Index untouched). */
QZVR_API bool AddVideoFile(const char* fileName, int32_t* index);

/* Makes frame FrameNo the slot's current frame and sets Bitmap to the slot's
   frame. A number at or past the frame count gives the last frame when the slot
   holds (MpgSetLoop true), else it wraps around. False (Bitmap untouched) for a
   bad slot, or when no new picture could be decoded (end of file, decode error,
   failed seek). */
QZVR_API bool GetFrameID(int32_t index, int32_t frameNo, QzVRBitmap** bitmap);

/* The frame shown at TimeMs milliseconds. When that frame number equals
   LastFrame nothing is decoded and the result is false; otherwise LastFrame gets
   the number and the result is that of GetFrameID. */
QZVR_API bool GetFrameByTime(int32_t index, uint32_t timeMs, int32_t* lastFrame, QzVRBitmap** bitmap);

/* Closes the slot's file and frees the slot and its bitmap. */
QZVR_API void RemoveVideoFile(int32_t index);

/* Number of frames; 0 for a bad slot. */
QZVR_API int32_t GetFrameCount(int32_t index);

/* Video length in milliseconds; 0 for a bad slot. */
QZVR_API int32_t GetTimeLength(int32_t index);

/* Audio length in milliseconds, 0 when the file has no audio or for a bad slot. */
QZVR_API int32_t GetAudioTimeLength(int32_t index);

/* Hold true: frame numbers past the end give the last frame; false: they wrap. */
QZVR_API void MpgSetLoop(int32_t index, bool hold);

/* Pointer types for binding the functions by name with dlsym. */
typedef bool (*TAddVideoFileFunc)(const char* fileName, int32_t* index);
typedef bool (*TGetFrameIDFunc)(int32_t index, int32_t frameNo, QzVRBitmap** bitmap);
typedef bool (*TGetFrameByTimeFunc)(int32_t index, uint32_t timeMs, int32_t* lastFrame, QzVRBitmap** bitmap);
typedef void (*TRemoveVideoFileFunc)(int32_t index);
typedef int32_t (*TGetFrameCountFunc)(int32_t index);
typedef int32_t (*TGetTimeLengthFunc)(int32_t index);
typedef int32_t (*TGetAudioTimeLengthFunc)(int32_t index);
typedef void (*TMpgSetLoopFunc)(int32_t index, bool hold);

/* File names of the two libraries in the program folder. */
#define QZVR_LIBRARY_NAME "libqzVR.so"
#define QZVR1_LIBRARY_NAME "libqzVR1.so"

#ifdef __cplusplus
}
#endif
