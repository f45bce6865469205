// The binary interface between the browser host and the browser engine
// library (libchrome.so in the engine folder), shared by the host, the stub
// engine and the real one.
//
// Start: the host loads the engine library (vq::platform::Module::
// load_from_folder) and calls its one export "ChromeShell" with the
// application object. The engine may ask for folders, features and the local
// web path at any time; it calls SetHostObject, then OnContextReady once,
// and only then reports browsers and their events. It
// runs the host's main loop inside its own through the HostLoopPump and
// returns when the host's loop has ended (its exit code is the result).
//
// Calls in both directions happen on the thread that called ChromeShell.
// Nothing throws across the interface.
//
// Ownership: the host owns its ExternalShellApp and every
// ShellWebBrowserEvent it passes to CreateBrowser (a sink must outlive its
// browser's event 26). The engine owns its host object, its browsers and
// their windows: a browser stays valid until the engine's event 26 for it,
// the host object until ChromeShell returns.
//
// Texts are NUL-terminated; a null text pointer means the empty text. UTF-16
// unless a comment says UTF-8. Records keep natural x86-64 layout, with
// every offset pinned below.
#pragma once

#include <cstddef>
#include <cstdint>

class EngineBrowser;
class EngineHostObject;

// Codes of EngineHostObject::ExecuteCommand.
enum EngineHostCommand : int32_t {
  kEngineSetCookie = 1,        // ShortCookieRecord
  kEngineGetCookie = 2,        // ShortCookieRecord; answered by event 2
  kEngineDeleteCookie = 3,     // ShortCookieRecord
  kEngineSetCookieLong = 7,    // LongCookieRecord; the engine copies the value during the call
  kEngineSetProxyStyle = 8,    // int32_t style
  kEngineSetSpecialProxy = 9,  // SpecialProxyRecord
  kEngineGetCookieEx = 23,     // ShortCookieRecord; answered by event 23
};

// Codes of EngineBrowser::ExecuteCommand.
enum EngineBrowserCommand : int32_t {
  kEngineToggleDevTools = 4,   // no record
  kEngineRunScriptEx = 12,     // ScriptCommandRecord
  kEngineAllocateBuffer = 15,  // BufferCommandRecord
  kEngineFocus = 21,           // FocusCommandRecord
};

// Codes of ExternalShellApp::OnEngineEvent.
enum EngineEventCode : int32_t {
  kEngineGetCookieResult = 2,     // CookieResultRecord
  kEngineGetCookieExResult = 23,  // CookieResultRecord
  kEngineLocalWebPath = 1001,     // char16_t[kLocalWebPathUnits], filled by the host
};

// Features of ExternalShellApp::QueryFeature.
enum EngineFeature : int32_t {
  kFeatureDisableGpu = 7,
  kFeatureDailyCheck = 10,
  kFeatureLocalFileAccess = 24,
};

inline constexpr size_t kLocalWebPathUnits = 2048;

// Flags of EngineWindow::SetPosition (the values of the windowing layer's
// SWP_ flags).
enum EngineWindowPositionFlag : uint32_t {
  kPositionNoSize = 0x0001,
  kPositionNoMove = 0x0002,
  kPositionNoZOrder = 0x0004,
  kPositionNoRedraw = 0x0008,
  kPositionNoActivate = 0x0010,
  kPositionShowWindow = 0x0040,
  kPositionNoOwnerZOrder = 0x0200,
  kPositionNoSendChanging = 0x0400,
  kPositionStateChanged = 0x8000,
};

// Messages a browser window delivers to the host's EngineWindowHandler
// (the windowing layer's numbers).
enum EngineWindowMessage : uint32_t {
  kWindowSetFocus = 0x0007,
  kWindowKillFocus = 0x0008,
  kWindowPositionChanging = 0x0046,  // lparam: WindowPositionRecord*, the host may add flags
  kWindowDisplayChange = 0x007E,     // wparam: bits per pixel; lparam: width | height << 16
  kWindowSysCommand = 0x0112,        // wparam: kSysCommandClose when the window is asked to close
  kWindowDpiChanged = 0x02E0,        // wparam: the new DPI in its low word
};
inline constexpr uint64_t kSysCommandClose = 0xF060;

// Messages of ExternalShellApp::FilterWindowMessage.
enum EngineFilteredMessage : uint32_t {
  kKeyDown = 256,  // wparam: the virtual key; lparam: bits 32, 33, 34 Shift, Ctrl, Alt down
  kKeyUp = 257,
  kSysKeyDown = 260,
  kSysKeyUp = 261,
  kDropFiles = 563,  // wparam: const DroppedFilesRecord*, valid during the call
};
inline constexpr int64_t kKeyShiftDown = int64_t{1} << 32;
inline constexpr int64_t kKeyControlDown = int64_t{1} << 33;
inline constexpr int64_t kKeyAltDown = int64_t{1} << 34;

// A window's move or resize that is about to happen.
struct WindowPositionRecord {
  int32_t x;
  int32_t y;
  int32_t cx;
  int32_t cy;
  uint32_t flags;  // EngineWindowPositionFlag
};
static_assert(sizeof(WindowPositionRecord) == 20);

// Files dropped on a browser window.
struct DroppedFilesRecord {
  int32_t x;                     // 0 the drop point in the window's client area, device pixels
  int32_t y;                     // 4
  uint32_t count;                // 8
  uint32_t reserved;             // 12
  const char16_t* const* names;  // 16 `count` full paths
  double scale;                  // 24 device pixels per 96-DPI pixel
};
static_assert(sizeof(DroppedFilesRecord) == 32 && offsetof(DroppedFilesRecord, names) == 16);

// The parent that parks a window out of sight, in place of the message-only
// parent.
inline constexpr uint64_t kEngineMessageOnlyParent = static_cast<uint64_t>(-3);

// Cookie commands 1, 2, 3 and 23: UTF-8 texts in zero-filled fields.
struct ShortCookieRecord {
  char address[2048];  // 0
  char name[256];      // 2048 (command 23: the name asked for)
  char value[256];     // 2304
  char domain[256];    // 2560
  char path[256];      // 2816
  char expiry[256];    // 3072
  uint8_t flag_a;      // 3328 set: secure; get-ex: the second flag
  uint8_t flag_b;      // 3329 get and get-ex: the first flag
};
static_assert(sizeof(ShortCookieRecord) == 3330);
static_assert(offsetof(ShortCookieRecord, name) == 2048 && offsetof(ShortCookieRecord, value) == 2304);
static_assert(offsetof(ShortCookieRecord, domain) == 2560 && offsetof(ShortCookieRecord, path) == 2816);
static_assert(offsetof(ShortCookieRecord, expiry) == 3072 && offsetof(ShortCookieRecord, flag_a) == 3328);
static_assert(offsetof(ShortCookieRecord, flag_b) == 3329);

// Cookie command 7: a value of any length, owned by the host.
struct LongCookieRecord {
  uint32_t size;          // 0 sizeof(LongCookieRecord)
  char address[2048];     // 4
  char name[256];         // 2052
  char domain[256];       // 2308
  char path[256];         // 2564
  char expiry[256];       // 2820
  uint8_t secure;         // 3076
  uint8_t http_only;      // 3077
  uint8_t reserved1[2];   // 3078
  uint32_t value_length;  // 3080 bytes
  uint32_t reserved2;     // 3084
  const char* value;      // 3088 UTF-8, not terminated
};
static_assert(sizeof(LongCookieRecord) == 3096);
static_assert(offsetof(LongCookieRecord, address) == 4 && offsetof(LongCookieRecord, name) == 2052);
static_assert(offsetof(LongCookieRecord, domain) == 2308 && offsetof(LongCookieRecord, path) == 2564);
static_assert(offsetof(LongCookieRecord, expiry) == 2820 && offsetof(LongCookieRecord, secure) == 3076);
static_assert(offsetof(LongCookieRecord, http_only) == 3077 && offsetof(LongCookieRecord, value_length) == 3080);
static_assert(offsetof(LongCookieRecord, value) == 3088);

// Proxy command 9.
struct SpecialProxyRecord {
  char16_t first[260];    // 0 at most 259 units and a zero
  char16_t second[2048];  // 520 at most 2047 units and a zero
};
static_assert(sizeof(SpecialProxyRecord) == 4616);
static_assert(offsetof(SpecialProxyRecord, second) == 520);

// Engine events 2 and 23: the cookies of one address, owned by the engine
// for the duration of the call.
struct CookieResultRecord {
  uint32_t cookie_length;  // 0 bytes at `cookie`
  char address[2048];      // 4 UTF-8, zero-terminated unless it fills the field
  uint32_t reserved;       // 2052
  const char* cookie;      // 2056 UTF-8 cookie-set text, not terminated
};
static_assert(sizeof(CookieResultRecord) == 2064);
static_assert(offsetof(CookieResultRecord, address) == 4 && offsetof(CookieResultRecord, cookie) == 2056);

// Browser command 12.
struct ScriptCommandRecord {
  uint8_t reserved;    // 0 always 0
  uint8_t flag;        // 1
  uint8_t padding[6];  // 2
  const char* script;  // 8 UTF-8, zero-terminated
};
static_assert(sizeof(ScriptCommandRecord) == 16 && offsetof(ScriptCommandRecord, script) == 8);

// Browser command 15: the engine fills `data` with a buffer of `size` bytes
// that stays valid until the browser closes (null when it has none).
struct BufferCommandRecord {
  uint32_t reserved;  // 0 always 0
  uint32_t size;      // 4
  void* data;         // 8
};
static_assert(sizeof(BufferCommandRecord) == 16 && offsetof(BufferCommandRecord, data) == 8);

// Browser command 21.
struct FocusCommandRecord {
  uint8_t focus;  // 0 always 1
};
static_assert(sizeof(FocusCommandRecord) == 1);

// The host's main loop, driven by the engine's: the engine waits until one
// of the descriptors is readable or the time-out passes, then dispatches.
class HostLoopPump {
 public:
  // Writes at most `capacity` descriptors to wait on for reading; returns
  // how many the host has.
  virtual uint32_t GetWaitDescriptors(int32_t* descriptors, uint32_t capacity) = 0;
  // Milliseconds until the host's earliest timer; -1 when it has none.
  virtual int32_t GetWaitTimeout() = 0;
  // Runs what is due now without waiting; true once the host's loop has
  // ended, with its exit code.
  virtual bool Dispatch(int32_t* exit_code) = 0;

 protected:
  ~HostLoopPump() = default;
};

// The host's application object. Operations in this order.
class ExternalShellApp {
 public:
  virtual ~ExternalShellApp() = default;
  virtual bool QueryFeature(int32_t feature) = 0;
  // Folders the engine reads in place; valid while the application lives.
  virtual const char16_t* GetCachePath() = 0;
  virtual const char16_t* GetComponentsPath() = 0;
  virtual const char* GetNarrowSetting() = 0;
  virtual void SetHostObject(EngineHostObject* host) = 0;
  virtual int32_t OnContextReady(void* context) = 0;
  virtual void Reserved() = 0;
  // Messages for browser windows: keys (256, 257, 260, 261) and dropped
  // files (563) go to the host; the answer of other messages is meaningless.
  virtual int64_t FilterWindowMessage(uint64_t window, uint32_t message, uint64_t wparam, int64_t lparam) = 0;
  virtual void OnEngineEvent(int32_t code, void* record) = 0;
};

// The host's sink of one browser. Operations in this order.
class ShellWebBrowserEvent {
 public:
  // `answer` is preset by the engine; events that do not answer leave it.
  virtual void OnBrowserEvent(int32_t code, const char16_t* text1, const char16_t* text2, int32_t a, int32_t b,
                              int32_t* answer) = 0;
  // The page called the host's external function with four UTF-8 texts.
  // Returns a UTF-8 result, or null; the result belongs to the calling
  // thread and stays valid until that thread's next external call.
  // `answer_flag` receives the host's flag.
  virtual const char* OnExternalCall(const char* text1, const char* text2, const char* text3, const char* text4,
                                     int32_t* answer_flag) = 0;
  // The engine's browser for this sink; null is ignored.
  virtual void SetEngineBrowser(EngineBrowser* browser) = 0;
  // A page request (UTF-8 command and JSON); answered, at once or later,
  // with EngineBrowser::AnswerPageRequest and the same id.
  virtual void OnPageRequest(const char* command, const char* json, int64_t request_id) = 0;

 protected:
  ~ShellWebBrowserEvent() = default;
};

// The host's procedure for one browser window's messages, in place of the
// window's own: the engine calls it first and skips its own handling of a
// message the host handled.
class EngineWindowHandler {
 public:
  virtual bool OnWindowMessage(uint32_t message, uint64_t wparam, int64_t lparam) = 0;

 protected:
  ~EngineWindowHandler() = default;
};

// The browser's window, as the host may drive it. Handles are the engine's
// window values (an X window id for a real engine); 0 is none.
class EngineWindow {
 public:
  virtual uint64_t GetHandle() = 0;
  virtual uint64_t GetParent() = 0;
  virtual void SetParent(uint64_t parent) = 0;
  virtual bool IsVisible() = 0;
  // 0 hides, 5 shows (the show commands of the windowing layer).
  virtual void ShowWindow(int32_t command) = 0;
  // A move, size and stacking change with the windowing layer's SWP_ flags.
  virtual void SetPosition(uint64_t insert_after, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) = 0;
  virtual void SetFocus() = 0;
  virtual void PostMessage(uint32_t message, uint64_t wparam, int64_t lparam) = 0;
  virtual void SetTitle(const char16_t* text) = 0;
  virtual void SetAcceptFiles(bool accept) = 0;
  virtual void SetActivationRefused(bool refused) = 0;
  // The host's procedure for the window's messages; null removes it.
  virtual void SetMessageHandler(EngineWindowHandler* handler) = 0;

 protected:
  ~EngineWindow() = default;
};

// One browser of the engine.
class EngineBrowser {
 public:
  virtual void LoadUrl(const char16_t* url) = 0;
  // Null while the browser has no window.
  virtual EngineWindow* GetWindow() = 0;
  virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
  // Closing ends with event 26.
  virtual void Close() = 0;
  virtual void Reload() = 0;
  // Write at most `limit` bytes (UTF-8) or units (UTF-16) without a
  // terminator into the caller's zeroed buffer; return how many.
  virtual uint32_t GetUrl(char* buffer, uint32_t limit) = 0;
  virtual uint32_t GetTitle(char16_t* buffer, uint32_t limit) = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual bool CanGoBack() = 0;
  virtual bool CanGoForward() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void RunScript(const char16_t* script) = 0;
  virtual int32_t ExecuteCommand(int32_t code, void* record) = 0;
  // `data` (may be null) is read during the call.
  virtual void AnswerPageRequest(int64_t request_id, int32_t result, const char* text, const void* data,
                                 uint32_t size) = 0;

 protected:
  ~EngineBrowser() = default;
};

// The engine's per-process object.
class EngineHostObject {
 public:
  // Makes a browser that reports to `sink` (SetEngineBrowser and event 22
  // follow); `parent` 0 makes a top-level window. Returns an HRESULT.
  virtual int32_t CreateBrowser(ShellWebBrowserEvent* sink, uint64_t parent, const char16_t* url, bool transparent,
                                bool with_window) = 0;
  virtual int32_t ExecuteCommand(int32_t code, void* record) = 0;

 protected:
  ~EngineHostObject() = default;
};

// The export "ChromeShell". `instance` is the host's own module handle
// (null on Linux, where nothing needs it).
using ChromeShellFunction = int32_t (*)(void* instance, ExternalShellApp* app, HostLoopPump* pump);
inline constexpr char kChromeShellExport[] = "ChromeShell";
