#include "pagehost/qtengine/qt_browser.h"

#include <QCloseEvent>
#include <QMenu>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWindow>
#include <algorithm>
#include <cstring>

#include "common/log_writer.h"
#include "pagehost/qtengine/page_bridge.h"
#include "pagehost/qtengine/run_from_loop.h"

namespace {

// Chromium's "aborted", the code a stopped load reports.
constexpr int kErrorAborted = -3;
// Chromium's "failed", for a failure that carries no code.
constexpr int kErrorFailed = -2;

const char16_t* Text(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }
QString FromText(const char16_t* text) { return text ? QString::fromUtf16(text) : QString(); }

}  // namespace

QtBrowser::QtBrowser(ExternalShellApp* app, ShellWebBrowserEvent* sink, QWebEngineProfile* profile, uint64_t parent,
                     std::function<void(QtBrowser*)> on_closed)
    : app_(app), sink_(sink), on_closed_(std::move(on_closed)) {
  view_ = new QWebEngineView();
  page_ = new QWebEnginePage(profile, view_);
  view_->setPage(page_);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  view_->setAttribute(Qt::WA_NativeWindow);

  bridge_ = new PageBridge(
      [this](const QString& t1, const QString& t2, const QString& t3, const QString& t4) {
        int32_t flag = 0;
        sink_->OnExternalCall(t1.toUtf8().constData(), t2.toUtf8().constData(), t3.toUtf8().constData(),
                              t4.toUtf8().constData(), &flag);
      },
      [this](const QString& command, const QString& json, qint64 id) {
        sink_->OnPageRequest(command.toUtf8().constData(), json.toUtf8().constData(), id);
      },
      nullptr);
  channel_ = new QWebChannel(page_);
  bridge_->setParent(channel_);
  channel_->registerObject(QStringLiteral("PageHost"), bridge_);
  page_->setWebChannel(channel_, QWebEngineScript::MainWorld);

  QWebEngineScript script;
  script.setName(QStringLiteral("PageHost"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(PageBridgeScript());
  page_->scripts().insert(script);

  ConnectPage();
  view_->installEventFilter(this);
  view_->winId();
  view_->windowHandle()->installEventFilter(this);
  QObject::connect(view_->windowHandle(), &QWindow::screenChanged, this, [this] { WatchScreen(); });
  WatchScreen();
  if (parent != 0)
    Embed(parent);
}

QtBrowser::~QtBrowser() {
  delete dev_tools_;
  delete view_;
}

void QtBrowser::Embed(uint64_t parent) {
  parent_ = parent;
  if (parent == kEngineMessageOnlyParent)
    return;  // parked: the window stays where it is, unseen changes follow
  view_->winId();
  std::unique_ptr<QWindow> previous = std::move(foreign_parent_);
  if (parent != 0) {
    foreign_parent_.reset(QWindow::fromWinId(static_cast<WId>(parent)));
    view_->windowHandle()->setParent(foreign_parent_.get());
    const QSize size = foreign_parent_->size();
    view_->setGeometry(QRect(QPoint(0, 0), size.isValid() && !size.isEmpty() ? size : view_->size()));
    view_->show();
  } else {
    view_->windowHandle()->setParent(nullptr);
  }
}

void QtBrowser::ConnectPage() {
  QObject::connect(page_, &QWebEnginePage::loadStarted, this, [this] { Event(5); });
  QObject::connect(page_, &QWebEnginePage::urlChanged, this,
                   [this](const QUrl& url) { Event(1, url.toString(), {}, 1, 0); });
  QObject::connect(page_, &QWebEnginePage::titleChanged, this, [this] { Event(17); });
  QObject::connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    OnLoadingChanged(info.status(), info.url().toString(), info.errorDomain(), info.errorCode(), info.errorString());
  });
  QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, this, [this] { Event(31); });
  QObject::connect(page_, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
    // Never a second browser: the host's client decides where the page goes.
    Event(15, request.requestedUrl().toString());
  });
  QObject::connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (Event(21, {}, {}, 0, 0, 0) != 1)
      return;
    QMenu* menu = view_->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(view_->mapToGlobal(at));
  });
}

void QtBrowser::OnLoadingChanged(int status, const QString& url, int domain, int code, const QString& message) {
  switch (status) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      Event(6);
      Event(9);
      Event(27, url, page_->title(), 0, 0);
      Event(17);
      break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus: {
      int error = kErrorAborted;
      if (status == QWebEngineLoadingInfo::LoadFailedStatus) {
        error = code == 0 ? kErrorFailed : code;
        // Network failures carry Chromium's negative codes; HTTP statuses
        // stay as they are.
        if (error > 0 && domain != QWebEngineLoadingInfo::HttpStatusCodeDomain)
          error = -error;
      }
      Event(34, url, message, 0, error);
      Event(6);
      Event(17);
      break;
    }
    default: break;
  }
}

int32_t QtBrowser::Event(int32_t code, const QString& text1, const QString& text2, int32_t a, int32_t b,
                         int32_t preset) {
  int32_t answer = preset;
  if (!finished_)
    sink_->OnBrowserEvent(code, Text(text1), Text(text2), a, b, &answer);
  return answer;
}

void QtBrowser::Start(const QString& url) {
  sink_->SetEngineBrowser(this);
  Event(22);
  if (!url.isEmpty() && !finished_)
    page_->load(QUrl(url));
}

void QtBrowser::Finish() {
  if (finished_)
    return;
  Event(26);
  finished_ = true;
  view_->hide();
  if (dev_tools_)
    dev_tools_->hide();
  if (on_closed_)
    on_closed_(this);
}

void QtBrowser::LoadUrl(const char16_t* url) {
  if (!finished_)
    page_->load(QUrl(FromText(url)));
}

void QtBrowser::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  view_->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
}

void QtBrowser::Close() {
  // Event 26 comes from the loop, never from inside the host's own call.
  RunFromLoop(this, [this] { Finish(); });
}

void QtBrowser::Reload() { page_->triggerAction(QWebEnginePage::Reload); }

uint32_t QtBrowser::GetUrl(char* buffer, uint32_t limit) {
  const QByteArray url = page_->url().toString().toUtf8();
  const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(url.size()), limit);
  if (buffer && n)
    std::memcpy(buffer, url.constData(), n);
  return buffer ? n : 0;
}

uint32_t QtBrowser::GetTitle(char16_t* buffer, uint32_t limit) {
  const QString title = page_->title();
  const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(title.size()), limit);
  if (buffer && n)
    std::memcpy(buffer, title.utf16(), n * sizeof(char16_t));
  return buffer ? n : 0;
}

void QtBrowser::GoBack() { page_->triggerAction(QWebEnginePage::Back); }
void QtBrowser::GoForward() { page_->triggerAction(QWebEnginePage::Forward); }
bool QtBrowser::CanGoBack() { return page_->history()->canGoBack(); }
bool QtBrowser::CanGoForward() { return page_->history()->canGoForward(); }

void QtBrowser::Show() {
  if (!finished_)
    view_->show();
}

void QtBrowser::Hide() { view_->hide(); }

void QtBrowser::RunScript(const char16_t* script) {
  page_->runJavaScript(FromText(script), QWebEngineScript::MainWorld);
}

int32_t QtBrowser::ExecuteCommand(int32_t code, void* record) {
  switch (code) {
    case kEngineToggleDevTools: ToggleDevTools(); return 0;
    case kEngineRunScriptEx: {
      const auto* script = static_cast<const ScriptCommandRecord*>(record);
      if (!script || !script->script)
        return -1;
      page_->runJavaScript(QString::fromUtf8(script->script), QWebEngineScript::MainWorld);
      return 0;
    }
    case kEngineAllocateBuffer: {
      auto* buffer = static_cast<BufferCommandRecord*>(record);
      if (!buffer)
        return -1;
      buffers_.push_back(std::make_unique<char[]>(buffer->size));
      buffer->data = buffers_.back().get();
      return 0;
    }
    case kEngineFocus: view_->setFocus(Qt::OtherFocusReason); return 0;
    default: return -1;
  }
}

void QtBrowser::AnswerPageRequest(int64_t request_id, int32_t result, const char*, const void* data, uint32_t size) {
  const QByteArray bytes =
      data ? QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)) : QByteArray();
  bridge_->Answer(request_id, result, QString::fromLatin1(bytes.toBase64()));
}

void QtBrowser::ToggleDevTools() {
  if (!dev_tools_) {
    dev_tools_ = new QWebEngineView();
    dev_tools_->setWindowTitle(QStringLiteral("Developer tools"));
    dev_tools_->resize(900, 600);
    page_->setDevToolsPage(dev_tools_->page());
  }
  dev_tools_->setVisible(!dev_tools_->isVisible());
}

uint64_t QtBrowser::GetHandle() { return finished_ ? 0 : static_cast<uint64_t>(view_->winId()); }

void QtBrowser::SetParent(uint64_t parent) { Embed(parent); }

bool QtBrowser::IsVisible() { return view_->isVisible(); }

void QtBrowser::ShowWindow(int32_t command) { view_->setVisible(command != 0); }

void QtBrowser::SetPosition(uint64_t, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) {
  // The host's procedure sees the change first and may hold back parts.
  if (handler_ && (flags & kPositionNoSendChanging) == 0) {
    WindowPositionRecord record{x, y, cx, cy, flags};
    handler_->OnWindowMessage(kWindowPositionChanging, 0, reinterpret_cast<int64_t>(&record));
    flags = record.flags;
  }
  // Never move() (nor in Embed): it places a top-level widget's frame, and Qt
  // takes the view's offset inside its foreign parent for a frame, so a view
  // moved while it sat lower lands that much lower again.
  QRect rect = view_->geometry();
  if ((flags & kPositionNoMove) == 0)
    rect.moveTopLeft(QPoint(x, y));
  if ((flags & kPositionNoSize) == 0)
    rect.setSize(QSize(std::max(cx, 0), std::max(cy, 0)));
  view_->setGeometry(rect);
  if (flags & kPositionShowWindow)
    view_->show();
}

void QtBrowser::SetFocus() {
  view_->activateWindow();
  view_->setFocus(Qt::OtherFocusReason);
}

void QtBrowser::PostMessage(uint32_t message, uint64_t, int64_t) {
  // An engine window takes no window messages from outside.
  VQ_LOG(kLogWarn, u"a message %u posted to a browser window was dropped", message);
}

void QtBrowser::SetTitle(const char16_t* text) { view_->setWindowTitle(FromText(text)); }

void QtBrowser::SetAcceptFiles(bool accept) { accept_files_ = accept; }

void QtBrowser::SetActivationRefused(bool refused) {
  view_->setAttribute(Qt::WA_ShowWithoutActivating, refused);
  if (QWindow* window = view_->windowHandle())
    window->setFlag(Qt::WindowDoesNotAcceptFocus, refused);
}

QWidget* QtBrowser::View() const { return view_; }

void QtBrowser::DropFiles(int x, int y, const QStringList& paths) {
  if (!accept_files_ || finished_ || paths.isEmpty())
    return;
  std::vector<std::u16string> names;
  names.reserve(static_cast<size_t>(paths.size()));
  for (const QString& path : paths)
    names.push_back(path.toStdU16String());
  std::vector<const char16_t*> pointers;
  pointers.reserve(names.size());
  for (const std::u16string& name : names)
    pointers.push_back(name.c_str());
  const DroppedFilesRecord record{x,
                                  y,
                                  static_cast<uint32_t>(pointers.size()),
                                  0,
                                  pointers.data(),
                                  view_->devicePixelRatioF() * view_->logicalDpiX() / 96.0};
  app_->FilterWindowMessage(GetHandle(), kDropFiles, reinterpret_cast<uint64_t>(&record), 0);
}

void QtBrowser::WatchScreen() {
  QObject::disconnect(screen_watch_);
  QScreen* screen = view_->windowHandle() ? view_->windowHandle()->screen() : nullptr;
  if (!screen)
    return;
  if (handler_)
    handler_->OnWindowMessage(kWindowDpiChanged, static_cast<uint64_t>(screen->logicalDotsPerInchX()), 0);
  screen_watch_ = QObject::connect(screen, &QScreen::geometryChanged, this, [this, screen](const QRect& area) {
    if (handler_)
      handler_->OnWindowMessage(kWindowDisplayChange, static_cast<uint64_t>(screen->depth()),
                                (static_cast<int64_t>(area.height()) << 16) | area.width());
  });
}

bool QtBrowser::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Close:
      // A window manager's close (WM_DELETE_WINDOW) is the host's to decide.
      if (watched == view_ && handler_ && handler_->OnWindowMessage(kWindowSysCommand, kSysCommandClose, 0)) {
        event->ignore();
        return true;
      }
      break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      if (watched == view_->windowHandle() && handler_)
        handler_->OnWindowMessage(event->type() == QEvent::FocusIn ? kWindowSetFocus : kWindowKillFocus, 0, 0);
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}
