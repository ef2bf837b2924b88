// Shows a document from outside (a report file) in this page without ever handing its markup to
// the page's parser: the text is read into an inert document, and the page is then built node by
// node from an allow-list of elements and attributes. Whatever the text does to a parser (shadow
// roots, foreign content, raw-text tricks), only the allowed elements come out, with their text
// as text; anything else is left out with everything inside it.
var DocumentCopy = (function () {
  var HTML = 'http://www.w3.org/1999/xhtml';
  var CELL = ['colspan', 'rowspan', 'align', 'valign', 'width', 'height', 'nowrap'];
  var BLOCK = ['align'];
  // Element name to the attributes it may keep besides GLOBAL.
  var ELEMENTS = {
    html: [], head: [], body: [], title: [], style: ['media'],
    h1: BLOCK, h2: BLOCK, h3: BLOCK, h4: BLOCK, h5: BLOCK, h6: BLOCK, p: BLOCK, div: BLOCK,
    span: [], b: [], i: [], u: [], s: [], em: [], strong: [], small: [], big: [], sub: [], sup: [], code: [],
    pre: [], blockquote: [], br: [], hr: ['width', 'size', 'noshade'], a: [], abbr: [], font: ['color', 'size', 'face'],
    center: [], nobr: [], wbr: [],
    ul: [], ol: ['start', 'type'], li: ['value', 'type'], dl: [], dt: [], dd: [],
    table: ['width', 'border', 'cellpadding', 'cellspacing', 'align', 'summary'], caption: BLOCK,
    colgroup: ['span', 'width'], col: ['span', 'width'], thead: [], tbody: [], tfoot: [], tr: ['align', 'valign'],
    th: CELL, td: CELL,
    img: ['src', 'alt', 'width', 'height', 'align', 'border']
  };
  var GLOBAL = ['id', 'class', 'title', 'lang', 'dir', 'style'];
  var allowed = Object.prototype.hasOwnProperty;

  // Only the program's own images: an address that resolves to the program's scheme.
  function ownAddress(value) {
    try {
      return new URL(value, document.baseURI).protocol === 'quorvane:';
    } catch (e) {
      return false;
    }
  }

  function copyElement(from) {
    var name = from.localName;
    var to = document.createElement(name);
    for (var i = 0; i < from.attributes.length; ++i) {
      var a = from.attributes[i];
      if (a.namespaceURI !== null) continue;
      if (GLOBAL.indexOf(a.name) < 0 && ELEMENTS[name].indexOf(a.name) < 0) continue;
      if (a.name === 'src' && !ownAddress(a.value)) continue;
      to.setAttribute(a.name, a.value);
    }
    return to;
  }

  function isAllowed(node) {
    return node.nodeType === Node.ELEMENT_NODE && node.namespaceURI === HTML && allowed.call(ELEMENTS, node.localName);
  }

  // The copy of `from`'s children under `to`, walked without recursion: a deeply nested text
  // cannot exhaust the script's stack.
  function copyChildren(from, to) {
    var work = [[from.firstChild, to]];
    while (work.length > 0) {
      var top = work[work.length - 1];
      var node = top[0];
      if (!node) {
        work.pop();
        continue;
      }
      top[0] = node.nextSibling;
      if (node.nodeType === Node.TEXT_NODE) {
        top[1].appendChild(document.createTextNode(node.data));
      } else if (isAllowed(node)) {
        var copy = copyElement(node);
        top[1].appendChild(copy);
        work.push([node.firstChild, copy]);
      }
    }
  }

  // The page becomes the copy of `text`.
  function show(text) {
    var source = new DOMParser().parseFromString(text, 'text/html');
    var root = document.createElement('html');
    for (var part of [source.head, source.body]) {
      var copy = copyElement(part);
      copyChildren(part, copy);
      root.appendChild(copy);
    }
    document.replaceChild(root, document.documentElement);
  }

  return { show: show, elements: ELEMENTS };
})();
