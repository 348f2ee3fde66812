// The dialog API: kestroDesktop.dialog, and the page's alert and confirm shown as desktop dialogs.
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
  function text(value) { return value === undefined ? "" : StringCtor(value); }
  function ignore() {}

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

  // alert returns at once; confirm answers with a promise (false when no answer can be had).
  window.alert = function alert(message) {
    call("message", { message: text(message) }).then(ignore, ignore);
  };
  window.confirm = function confirm(message) {
    return call("confirm", { message: text(message) })
      .then(function (ok) { return ok === true; }, function () { return false; });
  };
})();
