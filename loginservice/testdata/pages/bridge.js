// The account pages' side of the host bridge. The host puts window.PageHost
// in every page; a call names a function key and carries its argument
// object as the service reads it: [0, "<the object as JSON text>"]. The
// service answers by calling a global function by name with one object.
(function () {
  'use strict';
  var next = 1;
  // A global name for `done`, for the service to call.
  function callbackName(done) {
    var name = 'vqAnswer' + next++;
    window[name] = done;
    return name;
  }
  function invoke(key, args, done) {
    var object = Object.assign({}, args || {});
    if (done) object.callbackName = callbackName(done);
    window.PageHost.call('', key, JSON.stringify([0, JSON.stringify(object)]), '');
  }
  window.vq = {
    invoke: invoke,
    // Keys that only store a callback for later pushes ("register...").
    register: function (key, done) { invoke(key, {}, done); },
    // An event to the clients of the listed applications (all when none).
    report: function (event, data, apps) { invoke('fireEvent', { event: event, data: data, appName: apps || [] }); },
    query: function (name) { return new URLSearchParams(location.search).get(name) || ''; },
    // The signed-in user as the account site knows it from the session cookie.
    user: function () {
      return fetch('/api/user', { cache: 'no-store' }).then(function (r) { return r.json(); });
    }
  };
})();
