// What every page of the program shares.

var CHK_DTYPE_FLASH = 1;
var CHK_DTYPE_QT = 2;
var CHK_DTYPE_RM = 4;
var CHK_DTYPE_WM = 8;
var CHK_SELF = 16;

// A test's stages, as the program numbers them.
var STAGE_LATENCY = 1;
var STAGE_BANDWIDTH = 2;
var STAGE_PORTS = 3;
var STAGES = [STAGE_LATENCY, STAGE_BANDWIDTH, STAGE_PORTS];

// A provider's result in a run, as the program numbers them.
var RES_OK = 1;
var RES_FAIL = 2;
var RES_CANCELLED = 3;
var RES_NOT_PERFORMED = 4;
var RES_LFAIL = 5;

// The style of the pages' message boxes: the stop icon and an OK button.
var MB_ICONSTOP = 16;

// Sends a command such as "|FormatCheck,1,5,0|" to the program: the address that navigating to
// it would reach (the page's folder, then the command with its blanks written as %20), through
// the channel that also carries window.external, so that commands and calls stay in order.
function SendCommand(command) {
  var base = location.href.replace(/[?#].*$/, '');
  base = base.substring(0, base.lastIndexOf('/') + 1);
  window.webkit.messageHandlers.quorvane.postMessage(['command', base + String(command).replace(/ /g, '%20')]);
}

// The bandwidth that the user chose: the field's text when it is not empty, else the list's
// value. null, after the message, when the field holds no whole number from 1 to 2000000.
function ReadBandwidth(quiet) {
  var field = document.getElementById('bandwidth');
  var text = field.value;
  if (text === '') return parseInt(document.getElementById('bandlist').value, 10);
  if (!/^[0-9]+$/.test(text) || parseInt(text, 10) < 1 || parseInt(text, 10) > 2000000) {
    if (!quiet) window.external.CustomMsgBox(MSG_BANDWIDTH, MB_ICONSTOP);
    return null;
  }
  return parseInt(text, 10);
}

function SetImage(id, name) {
  document.getElementById(id).src = name;
}

// The text whole when fits(text, true), else its longest prefix for which fits(prefix, false),
// followed by "..". Cut by whole characters (code points), never inside a surrogate pair, and
// found by halving, since each test may lay the page out again. Every cut of the pages is this one.
function CutText(text, fits) {
  text = String(text);
  if (fits(text, true)) return text;
  var chars = Array.from(text);
  var low = 0, high = chars.length - 1;
  while (low < high) {
    var mid = (low + high + 1) >> 1;
    if (fits(chars.slice(0, mid).join(''), false)) low = mid; else high = mid - 1;
  }
  return chars.slice(0, low).join('') + '..';
}

// The name as it fits `width` pixels in the page's text style, with ".." after a cut one.
// Measured in the page's hidden element SizeSpan.
function CutName(name, width) {
  var span = document.getElementById('SizeSpan');
  return CutText(name, function (prefix, whole) {
    span.textContent = whole ? prefix : prefix + '..';
    return span.offsetWidth <= width;
  });
}

// Image buttons: an element with data-img="btn_x" shows btn_x.gif, btn_x_over.gif under the
// pointer and btn_x_press.gif while pressed; its click fires on release over it, as any button's.
// One listener per kind of event serves every image button of the page, those added later too.
function ButtonImage(button, look) {
  var base = button.getAttribute('data-img');
  if (base && !button.disabled) button.src = base + look + '.gif';
}
function ButtonRelease(button) { ButtonImage(button, '_over'); }
function ButtonLoseCapture(button) { ButtonImage(button, ''); }
var BUTTON_LOOKS = {mouseover: '_over', mouseout: '', mousedown: '_press', mouseup: '_over'};
Object.keys(BUTTON_LOOKS).forEach(function (kind) {
  document.addEventListener(kind, function (event) {
    var button = event.target;
    if (button.nodeType === Node.ELEMENT_NODE && button.hasAttribute('data-img')) ButtonImage(button, BUTTON_LOOKS[kind]);
  });
});

// A control's click. A handler that returns false keeps the default action (a link's "#") from
// happening.
function OnClick(id, handler) {
  document.getElementById(id).addEventListener('click', function (event) {
    if (handler.call(this, event) === false) event.preventDefault();
  });
}

var MSG_ENTER_NAME = "Enter valid provider's name.";
var MSG_NO_QUOTES = "Provider's name cannot contain double quotes.";
var MSG_NO_SEPARATORS = "Provider's name cannot contain commas or vertical bars.";
var MSG_ENTER_HOST = "Enter valid provider's DNS or IP";
var MSG_BANDWIDTH = 'Bandwidth must be an integer value in range from 1 to 2000000';

// Blanks only, not tabs: what the user typed around a name or a host.
function TrimBlanks(text) { return String(text).replace(/^ +| +$/g, ''); }

// Four groups of one to three digits, each at most 255.
function IsDottedAddress(text) {
  var m = /^([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})$/.exec(text);
  return m !== null && m.slice(1).every(function (g) { return parseInt(g, 10) <= 255; });
}

// An IPv6 literal: hexadecimal groups of one to four digits, "::" at most once, and a dotted
// IPv4 address as the last part only; no zone, no brackets.
function IsIpv6Literal(text) {
  if (text.length > 45 || !/^[0-9A-Fa-f:.]+$/.test(text)) return false;
  var halves = text.split('::');
  if (halves.length > 2) return false;
  var split = function (s) { return s === '' ? [] : s.split(':'); };
  var groups = split(halves[0]).concat(halves.length === 2 ? split(halves[1]) : []);
  var count = 0;
  for (var i = 0; i < groups.length; i++) {
    var g = groups[i];
    if (g.indexOf('.') >= 0) {
      var last = i === groups.length - 1 && text.slice(-g.length) === g;
      if (!last || !IsDottedAddress(g) || /(^|\.)0[0-9]/.test(g)) return false;
      count += 2;
    } else {
      if (!/^[0-9A-Fa-f]{1,4}$/.test(g)) return false;
      count += 1;
    }
  }
  return halves.length === 2 ? count <= 7 : count === 8;
}

// A host: an IPv6 literal when it holds a colon (no DNS name does), otherwise a host name of
// letters, digits, the hyphen and _ . ? & = /.
function IsHostEntry(text) { return text.indexOf(':') >= 0 ? IsIpv6Literal(text) : IsHostText(text); }

// A host name: letters, digits, the hyphen and _ . : ? & = /.
function IsHostText(text) { return /^[A-Za-z0-9_.:?&=\/-]+$/.test(text); }

// Checks a provider form and returns "name,dns,address,boxes,checks,bandwidth|" for the
// program, or "" after the message. Each parameter is an input element or null; a null one
// skips its step and its field is "" (written as two double quotes, an empty argument), the
// bandwidth 128.
function CheckFormValid(name, dns, blist, bwidth, chqt, chqt2, chrm, chrm2, chwm, chwm2, chfl, chfl2) {
  var EMPTY = '""';
  var nameField = EMPTY, dnsField = EMPTY, addressField = EMPTY, bandwidthField = '128';
  if (name) {
    nameField = TrimBlanks(name.value);
    if (nameField === '') { window.external.CustomMsgBox(MSG_ENTER_NAME, MB_ICONSTOP); return ''; }
    if (nameField.indexOf('"') >= 0) { window.external.CustomMsgBox(MSG_NO_QUOTES, MB_ICONSTOP); return ''; }
    // They part a command's arguments: the program would get a broken form and could not act.
    if (/[,|]/.test(nameField)) { window.external.CustomMsgBox(MSG_NO_SEPARATORS, MB_ICONSTOP); return ''; }
  }
  if (dns) {
    var raw = dns.value;
    var trimmed = TrimBlanks(raw);
    var run = /[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}/.exec(raw);
    if (run && run[0] === trimmed) {
      // Groups above 255 name no address; they are refused rather than stored as all ones.
      if (!IsDottedAddress(trimmed)) { window.external.CustomMsgBox(MSG_ENTER_HOST, MB_ICONSTOP); return ''; }
      addressField = trimmed;
    } else {
      if (trimmed === '' || !IsHostEntry(trimmed)) { window.external.CustomMsgBox(MSG_ENTER_HOST, MB_ICONSTOP); return ''; }
      dnsField = trimmed;
    }
  }
  if (blist && bwidth) {
    if (bwidth.value !== '') {
      var n = parseInt(bwidth.value, 10);
      if (!/^[0-9]+$/.test(bwidth.value) || n < 1 || n > 2000000) {
        window.external.CustomMsgBox(MSG_BANDWIDTH, MB_ICONSTOP);
        return '';
      }
      bandwidthField = bwidth.value;
    } else {
      bandwidthField = blist.value;
    }
  }
  var boxes = CHK_SELF, checks = CHK_SELF;
  if (chqt) {
    [[chfl, chfl2, CHK_DTYPE_FLASH], [chqt, chqt2, CHK_DTYPE_QT], [chrm, chrm2, CHK_DTYPE_RM],
     [chwm, chwm2, CHK_DTYPE_WM]].forEach(function (f) {
      if (f[0] && f[0].checked) {
        boxes |= f[2];
        if (f[1] && f[1].checked) checks |= f[2];
      }
    });
  }
  return [nameField, dnsField, addressField, boxes, checks, bandwidthField].join(',') + '|';
}

// A line under a row's name with its address (the rows of a host's further addresses).
function ShowRowAddress(cell, address) {
  if (!address) return;
  var line = document.createElement('div');
  line.className = 'row-address';
  line.textContent = String(address);
  cell.appendChild(line);
  cell.title += ' ' + String(address);
}

// On a screen of scale 2 each of the program's images is shown from its NAME@2x bitmap at its
// scale-1 size, so that it stays sharp and the page keeps its layout: images through srcset,
// image buttons (which have none) sized first from their scale-1 image.
function SharpImage(el) {
  var src = el.getAttribute('src');
  if (!src || !/^[A-Za-z0-9_.-]+\.(gif|png)$/.test(src)) return;
  var sharp = src.replace(/\.(gif|png)$/, '@2x.$1');
  if (el.tagName === 'IMG') {
    el.setAttribute('srcset', sharp + ' 2x');
    return;
  }
  var plain = new Image();
  plain.onload = function () {
    if (el.getAttribute('src') !== src) return;
    el.style.width = plain.naturalWidth + 'px';
    el.style.height = plain.naturalHeight + 'px';
    el.setAttribute('src', sharp);
  };
  plain.src = src;
}

if (window.devicePixelRatio >= 2) {
  // Every image the page has, and every one the program or the page adds or changes later.
  new MutationObserver(function (changes) {
    changes.forEach(function (change) {
      if (change.type === 'attributes') {
        SharpImage(change.target);
        return;
      }
      change.addedNodes.forEach(function (node) {
        if (node.nodeType !== 1) return;
        if (node.matches('img, input[type=image]')) SharpImage(node);
        node.querySelectorAll('img, input[type=image]').forEach(SharpImage);
      });
    });
  }).observe(document.documentElement, {subtree: true, childList: true, attributes: true, attributeFilter: ['src']});
}

// Part titles are links that act through their click: Space presses them as it presses a button
// (Enter belongs to the window on the pages where the program gives it a meaning of its own).
document.addEventListener('keydown', function (event) {
  if (event.key !== ' ' || !event.target.matches || !event.target.matches('a.part')) return;
  event.preventDefault();
  event.target.click();
});
