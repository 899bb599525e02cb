// A small Flash plug-in for the host's tests: it records what the host hands
// it and gives the tests the host's callback table to call as a plug-in would.
// Built three times: as it should be, with another interface version
// (FLASH_TEST_OTHER_ABI) and without its InitTemplet entry (FLASH_TEST_NO_INIT).
#include "slideshow/FlashPluginApi.h"

#include <cstring>
#include <string>

namespace {

struct TestState {
    std::string Log;              // the entries called, in order
    void* Parent = nullptr;
    int32_t Mode = -1;
    QzFlashCallbacks Table{};
    const uint8_t* Header = nullptr;
    const QzFlashPhoto* Photos = nullptr;
    int32_t HighIndex = -1;
    int32_t Count = -1;
};
TestState State;

} // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t FlashPluginAbiVersion(void)
{
#ifdef FLASH_TEST_OTHER_ABI
    return QZ_FLASH_PLUGIN_ABI + 1;
#else
    return QZ_FLASH_PLUGIN_ABI;
#endif
}

__attribute__((visibility("default"))) void LoadTemplet(void* parentWidget, int32_t mode)
{
    State.Log += "Load;";
    State.Parent = parentWidget;
    State.Mode = mode;
}

#ifndef FLASH_TEST_NO_INIT
__attribute__((visibility("default"))) void InitTemplet(const QzFlashCallbacks* table, const uint8_t* albumHeader,
                                                        const QzFlashPhoto* photos, int32_t highIndex, int32_t count)
{
    State.Log += "Init;";
    State.Table = *table;
    State.Header = albumHeader;
    State.Photos = photos;
    State.HighIndex = highIndex;
    State.Count = count;
}
#endif

__attribute__((visibility("default"))) void GetTempletInfo(TFlashTempletInfo* info)
{
    State.Log += "Info;";
    std::memset(info, 0, sizeof(*info));
    info->ClientWidth = 600;
    info->ClientHeight = 400;
}

// For the tests only.
__attribute__((visibility("default"))) const char* FlashTestLog(void)
{
    return State.Log.c_str();
}
__attribute__((visibility("default"))) const QzFlashCallbacks* FlashTestTable(void)
{
    return &State.Table;
}
__attribute__((visibility("default"))) void FlashTestAlbum(void** parent, int32_t* mode, const uint8_t** header,
                                                           const QzFlashPhoto** photos, int32_t* highIndex,
                                                           int32_t* count)
{
    *parent = State.Parent;
    *mode = State.Mode;
    *header = State.Header;
    *photos = State.Photos;
    *highIndex = State.HighIndex;
    *count = State.Count;
}

}
