#include "pagehost/qtengine/page_bridge.h"

#include <QFile>

namespace {

// Calls made before the channel is up wait in a queue; request() resolves
// with {result, data} where data is Base64.
constexpr char kGlue[] = R"js(
(function () {
  'use strict';
  if (window.PageHost || typeof qt === 'undefined' || !qt.webChannelTransport) return;
  var bridge = null, waiting = [], answers = new Map(), nextId = 1;
  function text(v) { return v === undefined || v === null ? '' : String(v); }
  function send(f) { if (bridge) f(bridge); else waiting.push(f); }
  Object.defineProperty(window, 'PageHost', { value: Object.freeze({
    call: function (t1, t2, t3, t4) {
      var a = [text(t1), text(t2), text(t3), text(t4)];
      send(function (b) { b.call(a[0], a[1], a[2], a[3]); });
    },
    request: function (command, json) {
      var id = nextId++, c = text(command), j = text(json);
      return new Promise(function (resolve) {
        answers.set(id, resolve);
        send(function (b) { b.request(c, j, id); });
      });
    }
  }) });
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.PageHost;
    bridge.answered.connect(function (id, result, data) {
      var resolve = answers.get(id);
      if (!resolve) return;
      answers.delete(id);
      resolve({ result: result, data: data });
    });
    waiting.splice(0).forEach(function (f) { f(bridge); });
  });
})();
)js";

}  // namespace

QString PageBridgeScript() {
  QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString script;
  if (client.open(QIODevice::ReadOnly))
    script = QString::fromUtf8(client.readAll());
  return script + QString::fromUtf8(kGlue);
}
