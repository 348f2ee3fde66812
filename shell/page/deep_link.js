// The deep-link API: kestroDesktop.deepLink.
(function () {
  "use strict";
  var desktop = window.kestroDesktop;
  if (window !== window.top || !desktop || !desktop.core) return;
  var invoke = desktop.core.invoke;
  function call(command, args) { return invoke("plugin:deep-link|" + command, args); }
  Object.defineProperty(desktop, "deepLink", {
    enumerable: true,
    value: Object.freeze({
      getCurrent: function () { return call("get_current", {}); },
      isRegistered: function (protocol) { return call("is_registered", { protocol: protocol }); },
      register: function (protocol) { return call("register", { protocol: protocol }); },
      unregister: function (protocol) { return call("unregister", { protocol: protocol }); },
      onOpenUrl: function (handler) {
        return desktop.event.listen("deep-link://new-url", function (e) { handler(e.payload); });
      }
    })
  });
})();
