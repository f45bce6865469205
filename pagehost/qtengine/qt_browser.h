// One browser of the Qt engine: a page in a QWebEngineView with a native
// window of its own, embedded into the host's parent window (an X window)
// or top-level and hidden until shown. It is the engine's EngineBrowser and
// EngineWindow for that view and turns the page's signals into the numbered
// browser events of its sink.
//
// Lifetime: made by the engine's CreateBrowser; Close (or the engine's end)
// reports event 26 and the object goes on the next turn of Qt's loop.
// Thread: the engine's.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pagehost/chrome_shell.h"

class PageBridge;
class QWebEngineProfile;
class QWebEngineView;
class QWebEnginePage;
class QWebChannel;
class QWindow;
class QWidget;
class QEvent;

class QtBrowser final : public QObject, public EngineBrowser, public EngineWindow {
 public:
  // `on_closed` runs once event 26 was reported.
  QtBrowser(ExternalShellApp* app, ShellWebBrowserEvent* sink, QWebEngineProfile* profile, uint64_t parent,
            std::function<void(QtBrowser*)> on_closed);
  ~QtBrowser() override;

  // Reports the browser to its sink (SetEngineBrowser, event 22) and loads
  // the first address.
  void Start(const QString& url);
  // Reports event 26 unless done already; the view is hidden.
  void Finish();
  QWebEnginePage* Page() const { return page_; }
  // Event `code` to the sink; returns the answer (`preset` when untouched).
  int32_t Event(int32_t code, const QString& text1 = {}, const QString& text2 = {}, int32_t a = 0, int32_t b = 0,
                int32_t preset = -1);

  // EngineBrowser.
  void LoadUrl(const char16_t* url) override;
  EngineWindow* GetWindow() override { return finished_ ? nullptr : this; }
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
  void Close() override;
  void Reload() override;
  uint32_t GetUrl(char* buffer, uint32_t limit) override;
  uint32_t GetTitle(char16_t* buffer, uint32_t limit) override;
  void GoBack() override;
  void GoForward() override;
  bool CanGoBack() override;
  bool CanGoForward() override;
  void Show() override;
  void Hide() override;
  void RunScript(const char16_t* script) override;
  int32_t ExecuteCommand(int32_t code, void* record) override;
  void AnswerPageRequest(int64_t request_id, int32_t result, const char* text, const void* data,
                         uint32_t size) override;

  // EngineWindow.
  uint64_t GetHandle() override;
  uint64_t GetParent() override { return parent_; }
  void SetParent(uint64_t parent) override;
  bool IsVisible() override;
  void ShowWindow(int32_t command) override;
  void SetPosition(uint64_t insert_after, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) override;
  void SetFocus() override;
  void PostMessage(uint32_t message, uint64_t wparam, int64_t lparam) override;
  void SetTitle(const char16_t* text) override;
  void SetAcceptFiles(bool accept) override;
  void SetActivationRefused(bool refused) override;
  void SetMessageHandler(EngineWindowHandler* handler) override { handler_ = handler; }

  // The view's top-level widget (embedded or not); keys and drops of its
  // widgets belong to this browser.
  QWidget* View() const;
  // Files dropped at `x`, `y` (device pixels of the view) reach the host
  // as a drop message, when the window accepts files.
  void DropFiles(int x, int y, const QStringList& paths);
  bool AcceptsFiles() const { return accept_files_ && !finished_; }

 private:
  void ConnectPage();
  void OnLoadingChanged(int status, const QString& url, int domain, int code, const QString& message);
  void ToggleDevTools();
  void Embed(uint64_t parent);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void WatchScreen();

  ExternalShellApp* const app_;
  ShellWebBrowserEvent* const sink_;
  EngineWindowHandler* handler_ = nullptr;
  QMetaObject::Connection screen_watch_;
  bool accept_files_ = false;
  std::function<void(QtBrowser*)> on_closed_;
  QWebEngineView* view_ = nullptr;  // owned; deleted with this
  QWebEnginePage* page_ = nullptr;  // child of view_
  QWebChannel* channel_ = nullptr;  // child of page_
  PageBridge* bridge_ = nullptr;    // child of channel_
  QWebEngineView* dev_tools_ = nullptr;
  std::unique_ptr<QWindow> foreign_parent_;
  uint64_t parent_ = 0;
  bool finished_ = false;
  std::vector<std::unique_ptr<char[]>> buffers_;  // command 15, until the browser closes
};
