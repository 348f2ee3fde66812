// The desktop page API: window.kestroDesktop with core.invoke and the event calls.
//
// Runs in the page's own world, in the top frame only, before any page script. It cannot reach
// native code itself: calls go as DOM events on the top document to the bridge transport, which
// lives in a script world of its own and answers with a reply event. Sub-frames of another origin
// cannot touch this document, so they cannot send or read these events.
(function () {
  "use strict";
  if (window !== window.top || Object.prototype.hasOwnProperty.call(window, "kestroDesktop")) {
    return;
  }

  var CALL_EVENT = "kestro-bridge:call";
  var REPLY_EVENT = "kestro-bridge:reply";

  // Taken now, before page code runs, so that a page replacing these globals later does not
  // break or observe the bridge's own plumbing.
  var doc = document;
  var apply = Reflect.apply;
  var dispatchEvent = EventTarget.prototype.dispatchEvent;
  var addEventListener = EventTarget.prototype.addEventListener;
  var CustomEventCtor = CustomEvent;
  var stringify = JSON.stringify;
  var defineProperty = Object.defineProperty;
  var freeze = Object.freeze;
  var isArray = Array.isArray;
  var PromiseCtor = Promise;
  var MapCtor = Map;
  var mapGet = Map.prototype.get;
  var mapSet = Map.prototype.set;
  var mapDelete = Map.prototype.delete;

  var pending = new MapCtor();  // call id -> {resolve, reject}
  var nextCallId = 1;
  var callbacks = new MapCtor();  // handler id -> function({event, id, payload})
  var nextHandlerId = 1;

  apply(addEventListener, doc, [REPLY_EVENT, function (e) {
    var reply = e.detail;
    if (!reply || typeof reply.id !== "number") return;
    var waiter = apply(mapGet, pending, [reply.id]);
    if (!waiter) return;
    apply(mapDelete, pending, [reply.id]);
    if (reply.ok === true) waiter.resolve(reply.value);
    else waiter.reject(reply.value);
  }]);

  function invoke(cmd, args) {
    return new PromiseCtor(function (resolve, reject) {
      if (typeof cmd !== "string") {
        reject("the command name must be a string");
        return;
      }
      var body;
      try {
        body = stringify({ cmd: cmd, args: args === undefined || args === null ? {} : args });
      } catch (err) {
        reject("the command arguments are not JSON: " + String(err));
        return;
      }
      var id = nextCallId++;
      apply(mapSet, pending, [id, { resolve: resolve, reject: reject }]);
      var call = new CustomEventCtor(CALL_EVENT, { detail: { id: id, body: body }, cancelable: true });
      // The transport takes a call by cancelling its event; nobody took it: no bridge here.
      if (apply(dispatchEvent, doc, [call])) {
        apply(mapDelete, pending, [id]);
        reject("the desktop bridge is not available");
      }
    });
  }

  function unlisten(event, eventId) {
    return invoke("plugin:event|unlisten", { event: event, eventId: eventId });
  }

  function listen(event, handler, options) {
    if (typeof handler !== "function") {
      return PromiseCtor.reject("the event handler must be a function");
    }
    var handlerId = nextHandlerId++;
    // Registered before the call: an event may arrive before the answer does.
    apply(mapSet, callbacks, [handlerId, handler]);
    var target = options && typeof options.target === "string" ? options.target : null;
    return invoke("plugin:event|listen", { event: event, target: target, handler: handlerId })
      .then(function (eventId) {
        return function () {
          apply(mapDelete, callbacks, [handlerId]);
          return unlisten(event, eventId);
        };
      }, function (error) {
        apply(mapDelete, callbacks, [handlerId]);
        throw error;
      });
  }

  function once(event, handler, options) {
    var stop = null;
    var done = false;
    return listen(event, function (e) {
      if (done) return;
      done = true;
      if (stop) stop();
      handler(e);
    }, options).then(function (unlistenFn) {
      stop = unlistenFn;
      if (done) unlistenFn();
      return unlistenFn;
    });
  }

  function emit(event, payload) {
    return invoke("plugin:event|emit", { event: event, payload: payload === undefined ? null : payload });
  }

  function emitTo(target, event, payload) {
    return invoke("plugin:event|emit_to", {
      target: target, event: event, payload: payload === undefined ? null : payload
    });
  }

  // Native code delivers events here: {event, payload, target, listeners: [[handler, id], ...]}.
  // Only handlers this page registered run; anything else in the message is ignored.
  function dispatch(message) {
    if (!message || typeof message !== "object" || !isArray(message.listeners)) return;
    var listeners = message.listeners;
    for (var i = 0; i < listeners.length; i++) {
      var pair = listeners[i];
      if (!isArray(pair)) continue;
      var fn = apply(mapGet, callbacks, [pair[0]]);
      if (typeof fn !== "function") continue;
      try {
        fn({ event: message.event, id: pair[1], payload: message.payload });
      } catch (err) {
        console.error(err);
      }
    }
  }

  function constant(object, name, value, enumerable) {
    defineProperty(object, name, {
      value: value, writable: false, configurable: false, enumerable: enumerable
    });
  }

  // Drag regions: a press with the primary button on an element marked data-kestro-drag-region,
  // or inside one but not on something the user interacts with, moves the window; a double press
  // toggles maximisation. Refusals are the grant's business; the page is not told.
  var DRAG_ATTRIBUTE = "data-kestro-drag-region";
  var ElementCtor = Element;
  var hasAttribute = Element.prototype.hasAttribute;
  var getAttribute = Element.prototype.getAttribute;
  var INTERACTIVE = { A: 1, BUTTON: 1, INPUT: 1, SELECT: 1, TEXTAREA: 1, LABEL: 1, OPTION: 1,
                      SUMMARY: 1, DETAILS: 1, VIDEO: 1, AUDIO: 1, IFRAME: 1 };
  var INTERACTIVE_ROLES = { button: 1, link: 1, checkbox: 1, menuitem: 1, tab: 1, textbox: 1,
                            slider: 1, switch: 1, option: 1 };
  function interactive(node) {
    if (INTERACTIVE[node.tagName] === 1 || node.isContentEditable) return true;
    var role = apply(getAttribute, node, ["role"]);
    return typeof role === "string" && INTERACTIVE_ROLES[role] === 1;
  }
  function inDragRegion(node) {
    for (; node instanceof ElementCtor; node = node.parentElement) {
      if (apply(hasAttribute, node, [DRAG_ATTRIBUTE])) return true;
      if (interactive(node)) return false;
    }
    return false;
  }
  function ignore() {}
  apply(addEventListener, doc, ["mousedown", function (e) {
    if (e.button !== 0 || !inDragRegion(e.target)) return;
    var cmd = e.detail === 2 ? "plugin:window|internal_toggle_maximize"
                             : "plugin:window|start_dragging";
    invoke(cmd, {}).then(ignore, ignore);
  }, true]);

  // Neither the global nor its core parts can be replaced; the plugin scripts that follow add
  // their own objects to kestroDesktop the same way.
  var desktop = {};
  constant(desktop, "core", freeze({ invoke: invoke }), true);
  constant(desktop, "event",
           freeze({ listen: listen, once: once, emit: emit, emitTo: emitTo, unlisten: unlisten }),
           true);
  constant(window, "__kestroDispatch", dispatch, false);
  constant(window, "kestroDesktop", desktop, true);
})();
