// The page's way to the host: the object "PageHost" on the page's web
// channel, reached from the main world of main frames through the script of
// PageBridgeScript (window.PageHost.call and window.PageHost.request).
//
// Thread: the engine's (the one that runs ChromeShell).
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class PageBridge final : public QObject {
  Q_OBJECT

 public:
  using CallHandler = std::function<void(const QString&, const QString&, const QString&, const QString&)>;
  using RequestHandler = std::function<void(const QString& command, const QString& json, qint64 id)>;

  PageBridge(CallHandler on_call, RequestHandler on_request, QObject* parent)
      : QObject(parent), on_call_(std::move(on_call)), on_request_(std::move(on_request)) {}

  // The answer to request `id` (data as Base64).
  void Answer(qint64 id, int result, const QString& data) { emit answered(static_cast<double>(id), result, data); }

 public slots:
  void call(const QString& text1, const QString& text2, const QString& text3, const QString& text4) {
    on_call_(text1, text2, text3, text4);
  }
  // Ids are numbers of the page's script: integral and at most 2^53.
  void request(const QString& command, const QString& json, double id) {
    if (id >= 1 && id <= 9007199254740992.0 && id == static_cast<double>(static_cast<qint64>(id)))
      on_request_(command, json, static_cast<qint64>(id));
  }

 signals:
  void answered(double id, int result, const QString& data);

 private:
  CallHandler on_call_;
  RequestHandler on_request_;
};

// The script injected at document creation into the main world of main
// frames: the web channel's client and window.PageHost.
QString PageBridgeScript();
