// The opener API: kestroDesktop.opener; links that would open a new window go to the system.
(function () {
  "use strict";
  var desktop = window.kestroDesktop;
  if (window !== window.top || !desktop || !desktop.core) return;
  var invoke = desktop.core.invoke;
  var apply = Reflect.apply;
  var closest = Element.prototype.closest;
  var ElementCtor = Element;
  var URLCtor = URL;
  var EXTERNAL = { "http:": 1, "https:": 1, "mailto:": 1, "tel:": 1 };
  function ignore() {}

  function openUrl(url, openWith) {
    var args = { url: url };
    if (openWith !== undefined && openWith !== null) args["with"] = openWith;
    return invoke("plugin:opener|open_url", args);
  }

  Object.defineProperty(desktop, "opener", {
    enumerable: true,
    value: Object.freeze({
      openUrl: openUrl,
      openPath: function (path, openWith) {
        return invoke("plugin:opener|open_path", { path: path, "with": openWith });
      },
      revealItemInDir: function (path) {
        return invoke("plugin:opener|reveal_item_in_dir", { path: path });
      }
    })
  });

  // Bubble phase on the window: the page's own handlers have had their say.
  window.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    if (!(e.target instanceof ElementCtor)) return;
    var link = apply(closest, e.target, ["a[href]"]);
    if (!link || typeof link.href !== "string") return;
    if (link.target !== "_blank" && !e.ctrlKey && !e.shiftKey) return;
    var url;
    try {
      url = new URLCtor(link.href);
    } catch (err) {
      return;
    }
    if (EXTERNAL[url.protocol] !== 1) return;
    e.preventDefault();
    openUrl(url.href).then(ignore, ignore);
  });
})();
