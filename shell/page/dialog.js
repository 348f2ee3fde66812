// The dialog API: kestroDesktop.dialog. The page's own alert, confirm and prompt stay the web
// view's: synchronous, with a boolean answer that `if (confirm(...))` can rely on.
(function () {
  "use strict";
  var desktop = window.kestroDesktop;
  if (window !== window.top || !desktop || !desktop.core) return;
  var invoke = desktop.core.invoke;
  var StringCtor = String;
  function call(command, args) { return invoke("plugin:dialog|" + command, args); }
  function messageArgs(message, options) {
    var o = typeof options === "string" ? { title: options } : (options || {});
    return { message: StringCtor(message), title: o.title, kind: o.kind,
             okLabel: o.okLabel, cancelLabel: o.cancelLabel };
  }

  Object.defineProperty(desktop, "dialog", {
    enumerable: true,
    value: Object.freeze({
      ask: function (message, options) { return call("ask", messageArgs(message, options)); },
      confirm: function (message, options) {
        return call("confirm", messageArgs(message, options));
      },
      message: function (message, options) {
        return call("message", messageArgs(message, options));
      },
      open: function (options) { return call("open", { options: options || {} }); },
      save: function (options) {
        var o = options || {};
        return call("save", { title: o.title, defaultPath: o.defaultPath, filters: o.filters });
      }
    })
  });
})();
