// The updater API: kestroDesktop.updater.
(function () {
  "use strict";
  var desktop = window.kestroDesktop;
  if (window !== window.top || !desktop || !desktop.core) return;
  var invoke = desktop.core.invoke;
  function call(command, args) { return invoke("plugin:updater|" + command, args); }
  Object.defineProperty(desktop, "updater", {
    enumerable: true,
    value: Object.freeze({
      check: function (options) { return call("check", options || {}); },
      download: function (rid, options) { return call("download", { rid: rid, options: options || {} }); },
      install: function (rid) { return call("install", { rid: rid }); },
      downloadAndInstall: function (rid, options) {
        return call("download_and_install", { rid: rid, options: options || {} });
      }
    })
  });
})();
