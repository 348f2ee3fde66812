// The global-shortcut API: kestroDesktop.globalShortcut.
(function () {
  "use strict";
  var desktop = window.kestroDesktop;
  if (window !== window.top || !desktop || !desktop.core) return;
  var invoke = desktop.core.invoke;
  var isArray = Array.isArray;
  function call(command, args) { return invoke("plugin:global-shortcut|" + command, args); }
  function list(shortcuts) { return isArray(shortcuts) ? shortcuts : [shortcuts]; }
  Object.defineProperty(desktop, "globalShortcut", {
    enumerable: true,
    value: Object.freeze({
      isRegistered: function (shortcut) { return call("is_registered", { shortcut: shortcut }); },
      register: function (shortcuts) { return call("register", { shortcuts: list(shortcuts) }); },
      registerAll: function (shortcuts) {
        return call("register_all", { shortcuts: list(shortcuts) });
      },
      unregister: function (shortcuts) {
        return call("unregister", { shortcuts: list(shortcuts) });
      },
      unregisterAll: function () { return call("unregister_all", {}); }
    })
  });
})();
