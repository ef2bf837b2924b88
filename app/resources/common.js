// What every page of the program shares.

var CHK_DTYPE_FLASH = 1;
var CHK_DTYPE_QT = 2;
var CHK_DTYPE_RM = 4;
var CHK_DTYPE_WM = 8;
var CHK_SELF = 16;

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
    if (!quiet) window.external.CustomMsgBox('Bandwidth must be an integer value in range from 1 to 2000000', 16);
    return null;
  }
  return parseInt(text, 10);
}

function SetImage(id, name) {
  document.getElementById(id).src = name;
}

// The name as it fits `width` pixels in the page's text style: cut by one character at a time,
// with ".." after it, while it is wider. Measured in the page's hidden element SizeSpan.
function CutName(name, width) {
  var span = document.getElementById('SizeSpan');
  var text = String(name);
  span.textContent = text;
  if (span.offsetWidth <= width) return text;
  while (text.length > 0) {
    text = text.substring(0, text.length - 1);
    span.textContent = text + '..';
    if (span.offsetWidth <= width) break;
  }
  return text + '..';
}

// Image buttons whose picture follows the pointer: NAME.gif, NAME_over.gif and NAME_press.gif,
// with NAME in the button's data-image attribute.
function ButtonLook1(button, look) {
  button.src = button.getAttribute('data-image') + look + '.gif';
}
function ButtonOver1(button) { ButtonLook1(button, button.pressed ? '_press' : '_over'); }
function ButtonPress1(button) { button.pressed = true; ButtonLook1(button, '_press'); }
function ButtonRelease1(button) { button.pressed = false; ButtonLook1(button, '_over'); }
function ButtonLeave1(button) { ButtonLook1(button, ''); }
function ButtonLoseCapture(button) { button.pressed = false; ButtonLook1(button, ''); }
