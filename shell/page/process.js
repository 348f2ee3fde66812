// The process-control API: kestroDesktop.process.
(function () {
  "use strict";
  var desktop = window.kestroDesktop;
  if (window !== window.top || !desktop || !desktop.core) return;
  var invoke = desktop.core.invoke;
  Object.defineProperty(desktop, "process", {
    enumerable: true,
    value: Object.freeze({
      exit: function (code) { return invoke("plugin:process|exit", { code: code === undefined ? 0 : code }); },
      relaunch: function () { return invoke("plugin:process|restart", {}); }
    })
  });
})();
