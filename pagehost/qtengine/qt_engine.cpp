// The browser engine on Qt WebEngine: libchrome.so with the one export
// "ChromeShell" (pagehost/chrome_shell.h). It makes the Qt application on
// X11, one persistent profile in the host's cache folder and one QtBrowser
// per browser, answers the host's cookie and proxy commands, and runs the
// host's main loop inside Qt's: a socket notifier per descriptor the host
// waits on and a timer for its next deadline.
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QNetworkProxy>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/log_rate_limit.h"
#include "common/log_writer.h"
#include "pagehost/chrome_shell.h"
#include "pagehost/qtengine/cookie_mirror.h"
#include "pagehost/qtengine/qt_browser.h"
#include "pagehost/qtengine/run_from_loop.h"
#include "pagehost/qtengine/stored_cookies.h"
#include "platform/privilege/user_identity.h"

namespace {

QString FromText(const char16_t* text) { return text ? QString::fromUtf16(text) : QString(); }

// A zero-terminated field of a record, never read past its size.
QByteArray Field(const char* field, size_t size) {
  return QByteArray(field, static_cast<qsizetype>(strnlen(field, size)));
}

void AppendChromiumFlag(const char* flag) {
  const char* current = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  std::string flags = current ? current : "";
  if (flags.find(flag) != std::string::npos)
    return;
  flags += flags.empty() ? "" : " ";
  flags += flag;
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

// The engine's environment, before Qt starts. Chromium's sandbox cannot run
// for root, so it is off only then, and said so in the log.
void UseSoftwareRendering();

void PrepareEnvironment(bool disable_gpu) {
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  if (vq::platform::running_as_root()) {
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    VQ_LOG(kLogWarn, u"the engine runs as root: its sandbox is off");
  }
  if (disable_gpu)
    UseSoftwareRendering();
}

void UseSoftwareRendering() {
  AppendChromiumFlag("--disable-gpu");
  setenv("QT_QUICK_BACKEND", "software", 1);
}

// Whether OpenGL here is a rasteriser on the processor (Mesa's llvmpipe and
// softpipe, as on a virtual display) or missing: Chromium's GPU thread
// cannot draw pages through it, so such a display gets software rendering.
// Asked once the application exists and before the engine's context starts.
bool HasHardwareOpenGl() {
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  if (!context.create() || !context.makeCurrent(&surface))
    return false;
  const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  const QByteArray name = renderer ? QByteArray(renderer).toLower() : QByteArray();
  context.doneCurrent();
  return !name.isEmpty() && !name.contains("llvmpipe") && !name.contains("softpipe") && !name.contains("software");
}

// The windowing layer's virtual key of a Qt key; 0 for keys the host never
// registers.
uint32_t VirtualKey(int key) {
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    return static_cast<uint32_t>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    return 0x70 + static_cast<uint32_t>(key - Qt::Key_F1);
  struct Known {
    int key;
    uint32_t vk;
  };
  static constexpr Known kKnown[] = {
      {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},   {Qt::Key_Return, 0x0D}, {Qt::Key_Enter, 0x0D},
      {Qt::Key_Escape, 0x1B},    {Qt::Key_Space, 0x20}, {Qt::Key_PageUp, 0x21}, {Qt::Key_PageDown, 0x22},
      {Qt::Key_End, 0x23},       {Qt::Key_Home, 0x24},  {Qt::Key_Left, 0x25},   {Qt::Key_Up, 0x26},
      {Qt::Key_Right, 0x27},     {Qt::Key_Down, 0x28},  {Qt::Key_Insert, 0x2D}, {Qt::Key_Delete, 0x2E},
  };
  for (const Known& known : kKnown) {
    if (known.key == key)
      return known.vk;
  }
  return 0;
}

// Keys and dropped files of every browser's widgets, wherever Qt delivers
// them inside the view.
class InputForwarder final : public QObject {
 public:
  InputForwarder(ExternalShellApp* app, std::function<QtBrowser*(QObject*)> find) : app_(app), find_(std::move(find)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        const uint32_t vk = VirtualKey(key->key());
        QtBrowser* browser = vk ? find_(watched) : nullptr;
        if (!browser)
          break;
        const Qt::KeyboardModifiers held = key->modifiers();
        const bool alt = held.testFlag(Qt::AltModifier);
        const bool down = event->type() == QEvent::KeyPress;
        const int64_t state = (held.testFlag(Qt::ShiftModifier) ? kKeyShiftDown : 0) |
                              (held.testFlag(Qt::ControlModifier) ? kKeyControlDown : 0) | (alt ? kKeyAltDown : 0);
        const uint32_t message = alt ? (down ? kSysKeyDown : kSysKeyUp) : (down ? kKeyDown : kKeyUp);
        app_->FilterWindowMessage(browser->GetHandle(), message, vk, state);
        break;
      }
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QtBrowser* browser = drop->mimeData()->hasUrls() ? find_(watched) : nullptr;
        if (!browser || !browser->AcceptsFiles())
          break;
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop) {
          QStringList paths;
          for (const QUrl& url : drop->mimeData()->urls()) {
            if (url.isLocalFile())
              paths.push_back(url.toLocalFile());
          }
          auto* widget = qobject_cast<QWidget*>(watched);
          const QPointF at =
              widget ? widget->mapTo(browser->View(), drop->position().toPoint()).toPointF() : drop->position();
          const qreal ratio = browser->View()->devicePixelRatioF();
          browser->DropFiles(static_cast<int>(at.x() * ratio), static_cast<int>(at.y() * ratio), paths);
        }
        return true;
      }
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  ExternalShellApp* const app_;
  std::function<QtBrowser*(QObject*)> find_;
};

class QtEngine final : public EngineHostObject {
 public:
  QtEngine(ExternalShellApp* app, QWebEngineProfile* profile, QList<QNetworkCookie> stored_cookies)
      : app_(app), profile_(profile), cookies_(profile->cookieStore(), std::move(stored_cookies)) {
    // Pages never download on their own: the host is told (event 23) and
    // files reach the user only through the account service.
    QObject::connect(profile_, &QWebEngineProfile::downloadRequested, &cookies_,
                     [this](QWebEngineDownloadRequest* download) {
                       if (QtBrowser* browser = BrowserOf(download))
                         browser->Event(23, download->url().toString(), {}, 0, 0, 0);
                       download->cancel();
                     });
    qApp->installEventFilter(&input_);
  }
  ~QtEngine() { qApp->removeEventFilter(&input_); }
  QtEngine(const QtEngine&) = delete;
  QtEngine& operator=(const QtEngine&) = delete;

  int32_t CreateBrowser(ShellWebBrowserEvent* sink, uint64_t parent, const char16_t* url, bool, bool) override {
    if (!sink || ending_)
      return static_cast<int32_t>(0x80004005);  // E_FAIL
    cookies_.PagesStarted();
    auto* browser = new QtBrowser(app_, sink, profile_, parent, [this](QtBrowser* closed) { Forget(closed); });
    browsers_.push_back(browser);
    const QString first = FromText(url);
    RunFromLoop(browser, [browser, first] { browser->Start(first); });
    return 0;
  }

  int32_t ExecuteCommand(int32_t code, void* record) override {
    if (!record)
      return -1;
    switch (code) {
      case kEngineSetCookie: {
        const auto* r = static_cast<const ShortCookieRecord*>(record);
        SetCookie(Field(r->address, sizeof(r->address)), Field(r->name, sizeof(r->name)),
                  Field(r->value, sizeof(r->value)), Field(r->domain, sizeof(r->domain)),
                  Field(r->path, sizeof(r->path)), Field(r->expiry, sizeof(r->expiry)), r->flag_a != 0, false);
        return 0;
      }
      case kEngineSetCookieLong: {
        const auto* r = static_cast<const LongCookieRecord*>(record);
        const QByteArray value =
            r->value ? QByteArray(r->value, static_cast<qsizetype>(r->value_length)) : QByteArray();
        SetCookie(Field(r->address, sizeof(r->address)), Field(r->name, sizeof(r->name)), value,
                  Field(r->domain, sizeof(r->domain)), Field(r->path, sizeof(r->path)),
                  Field(r->expiry, sizeof(r->expiry)), r->secure != 0, r->http_only != 0);
        return 0;
      }
      case kEngineDeleteCookie: {
        const auto* r = static_cast<const ShortCookieRecord*>(record);
        cookies_.Delete(QUrl(QString::fromUtf8(Field(r->address, sizeof(r->address)))),
                        Field(r->name, sizeof(r->name)));
        return 0;
      }
      case kEngineGetCookie:
      case kEngineGetCookieEx: {
        const auto* r = static_cast<const ShortCookieRecord*>(record);
        const QByteArray address = Field(r->address, sizeof(r->address));
        const QByteArray name = code == kEngineGetCookieEx ? Field(r->name, sizeof(r->name)) : QByteArray();
        const int32_t event = code == kEngineGetCookie ? kEngineGetCookieResult : kEngineGetCookieExResult;
        // Answered from the loop, as the host expects of every read, once
        // the store has noticed what pages wrote before it.
        cookies_.WhenCaughtUp([this, event, address, name] {
          RunFromLoop(&cookies_, [this, event, address, name] { AnswerCookies(event, address, name); });
        });
        return 0;
      }
      case kEngineSetProxyStyle: SetProxyStyle(*static_cast<const int32_t*>(record)); return 0;
      case kEngineSetSpecialProxy: SetSpecialProxy(*static_cast<const SpecialProxyRecord*>(record)); return 0;
      default: return -1;
    }
  }

  // Asks the store to write its cookies now (see CookieMirror::Commit).
  void CommitCookies() { cookies_.Commit(); }

  // The host's loop has ended: every open browser is reported closed.
  void CloseAll() {
    ending_ = true;
    const std::vector<QtBrowser*> open = browsers_;
    for (QtBrowser* browser : open)
      browser->Finish();
  }

 private:
  QtBrowser* BrowserOf(QWebEngineDownloadRequest* download) const {
    for (QtBrowser* browser : browsers_) {
      if (browser->Page() == download->page())
        return browser;
    }
    return nullptr;
  }

  void Forget(QtBrowser* browser) {
    std::erase(browsers_, browser);
    browser->deleteLater();
  }

  void SetCookie(const QByteArray& address, const QByteArray& name, const QByteArray& value, const QByteArray& domain,
                 const QByteArray& path, const QByteArray& expiry, bool secure, bool http_only) {
    // The attributes go through Qt's own parser; name and value are set
    // apart, so neither can add an attribute.
    QByteArray attributes = "x=y";
    if (!expiry.isEmpty())
      attributes += "; expires=" + expiry;
    const QList<QNetworkCookie> parsed = QNetworkCookie::parseCookies(attributes);
    QNetworkCookie cookie = parsed.isEmpty() ? QNetworkCookie() : parsed.front();
    cookie.setName(name);
    cookie.setValue(value);
    cookie.setDomain(QString::fromUtf8(domain));
    cookie.setPath(QString::fromUtf8(path));
    cookie.setSecure(secure);
    cookie.setHttpOnly(http_only);
    const QUrl url(QString::fromUtf8(address));
    if (url.isValid() && !url.host().isEmpty() && !name.isEmpty())
      cookies_.Set(url, cookie);
  }

  void AnswerCookies(int32_t event, const QByteArray& address, const QByteArray& name) {
    const std::string text = cookies_.Text(QUrl(QString::fromUtf8(address)), name);
    CookieResultRecord record{};
    record.cookie_length = static_cast<uint32_t>(text.size());
    std::memcpy(record.address, address.constData(), std::min<size_t>(address.size(), sizeof(record.address)));
    record.cookie = text.data();
    app_->OnEngineEvent(event, &record);
  }

  // Qt WebEngine reads the application proxy only when a profile starts.
  static void SetProxyStyle(int32_t style) {
    QNetworkProxyFactory::setUseSystemConfiguration(style == 1);
    if (style != 1)
      QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
  }

  // The first text is "host:port" of an HTTP proxy.
  static void SetSpecialProxy(const SpecialProxyRecord& record) {
    const QString first =
        QString::fromUtf16(record.first, static_cast<qsizetype>(std::char_traits<char16_t>::length(record.first)));
    const qsizetype colon = first.lastIndexOf(u':');
    bool ok = false;
    const uint port = colon > 0 ? first.mid(colon + 1).toUInt(&ok) : 0;
    if (ok && port > 0 && port < 65536)
      QNetworkProxy::setApplicationProxy(
          QNetworkProxy(QNetworkProxy::HttpProxy, first.left(colon), static_cast<quint16>(port)));
  }

  // The browser whose view holds `object` (a widget or a window of it).
  QtBrowser* BrowserOfObject(QObject* object) const {
    QWidget* widget = qobject_cast<QWidget*>(object);
    if (!widget)
      return nullptr;
    QWidget* top = widget->window();
    for (QtBrowser* browser : browsers_) {
      if (browser->View() == top)
        return browser;
    }
    return nullptr;
  }

  ExternalShellApp* const app_;
  QWebEngineProfile* const profile_;
  CookieMirror cookies_;
  std::vector<QtBrowser*> browsers_;
  InputForwarder input_{app_, [this](QObject* object) { return BrowserOfObject(object); }};
  bool ending_ = false;
};

// The host's main loop inside Qt's.
class HostLoop final : public QObject {
 public:
  HostLoop(HostLoopPump* pump, QtEngine* engine) : pump_(pump), engine_(engine) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &HostLoop::Turn);
    timer_.start(0);
  }
  int32_t exit_code() const { return exit_code_; }

 private:
  void Turn() {
    if (ended_)
      return;
    if (pump_->Dispatch(&exit_code_)) {
      ended_ = true;
      notifiers_.clear();
      timer_.stop();
      // Before any page closes: a page's end can wait on the engine's helper
      // processes, and the host may end during it.
      engine_->CommitCookies();
      engine_->CloseAll();
      QCoreApplication::exit(0);
      return;
    }
    Rearm();
  }

  void Rearm() {
    int32_t wanted[64];
    const uint32_t count = std::min<uint32_t>(pump_->GetWaitDescriptors(wanted, 64), 64);
    std::map<int, std::unique_ptr<QSocketNotifier>> kept;
    for (uint32_t i = 0; i < count; ++i) {
      const int fd = wanted[i];
      if (auto found = notifiers_.find(fd); found != notifiers_.end()) {
        kept[fd] = std::move(found->second);
        continue;
      }
      auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
      connect(notifier.get(), &QSocketNotifier::activated, this, &HostLoop::Turn);
      kept[fd] = std::move(notifier);
    }
    notifiers_ = std::move(kept);
    const int32_t timeout = pump_->GetWaitTimeout();
    if (timeout < 0)
      timer_.stop();
    else
      timer_.start(timeout);
  }

  HostLoopPump* const pump_;
  QtEngine* const engine_;
  std::map<int, std::unique_ptr<QSocketNotifier>> notifiers_;
  QTimer timer_;
  int32_t exit_code_ = 0;
  bool ended_ = false;
};

int32_t Run(ExternalShellApp* app, HostLoopPump* pump) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    VQ_LOG(kLogError, u"the engine needs an X display and DISPLAY is not set");
    return static_cast<int32_t>(0x80004005);
  }
  PrepareEnvironment(app->QueryFeature(kFeatureDisableGpu));
  static int argc = 1;
  static char name[] = "PageHost64";
  static char* argv[] = {name, nullptr};
  auto application = std::make_unique<QApplication>(argc, argv);
  if (!app->QueryFeature(kFeatureDisableGpu) && !HasHardwareOpenGl()) {
    VQ_LOG(kLogTrace, u"no hardware OpenGL: pages are drawn in software");
    UseSoftwareRendering();
  }

  // One persistent profile per cache folder. Its stored cookies are read
  // before the engine opens (and locks) their file.
  const QString cache = FromText(app->GetCachePath());
  StoredCookies stored;
  if (!cache.isEmpty())
    stored = ReadStoredCookies(cache + QStringLiteral("/Profile/Cookies"));
  if (!stored.problem.empty())
    VQ_LOG(kLogError, u"%s", stored.problem);
  auto profile = std::make_unique<QWebEngineProfile>(QStringLiteral("PageHost"));
  if (!cache.isEmpty()) {
    profile->setPersistentStoragePath(cache + QStringLiteral("/Profile"));
    profile->setCachePath(cache + QStringLiteral("/HttpCache"));
  }
  // The host bounds the way out from the end of its loop: past it the
  // process ends wherever this stands.
  int32_t exit_code = 0;
  {
    QtEngine engine(app, profile.get(), std::move(stored.cookies));
    app->SetHostObject(&engine);
    app->OnContextReady(nullptr);
    if (pump) {
      HostLoop loop(pump, &engine);
      QApplication::exec();
      exit_code = loop.exit_code();
    }
    // The closed browsers, and with them their pages, go before the profile
    // does; then the cookies they left are written.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    engine.CommitCookies();
  }
  // In order: the profile (its stores close and write what they hold), then
  // the application, whose end waits for the engine's threads to finish
  // their writing.
  profile.reset();
  application.reset();
  return exit_code;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t ChromeShell(void* /*instance*/, ExternalShellApp* app,
                                                                      HostLoopPump* pump) {
  if (!app)
    return -1;
  SetProcessLogName(u"PageHost64");
  return Run(app, pump);
}
