// The main page: the providers panel above, the single host below, the bandwidth and the
// start and open-report buttons. The program installs the providers table into DIV_TD once the
// catalogue update has ended and fills it with SetProvider; names arrive as script strings
// and are shown as plain text.

var BANDWIDTHS = [10, 56, 100, 128, 256, 512, 1024, 2000];
var VISIBLE_ROWS = 7;
var NAME_WIDTH = 135;
var FORMAT_BITS = [CHK_DTYPE_FLASH, CHK_DTYPE_QT, CHK_DTYPE_RM, CHK_DTYPE_WM];
var FORMAT_LABELS = ['Flash MX', 'Quicktime', 'Real Media', 'Win Media'];  // the columns' headings
var upperActive = true;
var controlsEnabled = false;
var freeRowTemplate = null;
var provRows = [];  // the table's rows in order: a live collection would count them anew after each change
var measure = null;
var namesToCut = [];  // labels whose names are cut once the script that filled them has ended

function EnableControls() {
  controlsEnabled = true;
  ['btn_1', 'btn_2', 'bandlist', 'bandwidth', 'OpenRep', 'btn_start'].forEach(function (id) {
    document.getElementById(id).disabled = false;
  });
  ShowActiveTitles();
  SetImage('OpenRep', 'btn_openrep.gif');
  SetImage('btn_start', 'btn_start.gif');
  document.body.setAttribute('data-enabled', '1');
}

function ShowActiveTitles() {
  var state = controlsEnabled ? '' : ' disabled';
  document.getElementById('a_1').className = 'part' + (upperActive ? ' active' : '') + state;
  document.getElementById('a_2').className = 'part' + (upperActive ? '' : ' active') + state;
}

function UpdateFtpStatus(val) {
  if (val > 100) val = 100;
  var bar = document.getElementById('ftpprog');
  if (!bar) return;
  bar.style.width = Math.floor(246 * val / 100) + 'px';
  if (val >= 100) SetImage('ftpp_end', 'linebr_green.gif');
}

// One quiet line under the page: why the providers list was not updated.
function ShowUpdateNote(text) { document.getElementById('update_note').textContent = text; }

function DeleteProgress() {
  document.getElementById('DIV_TABLE').innerHTML =
      '<div class="building">Building providers table. Please, Wait.</div>';
}

// The providers table. Each row is a record (provRows, in table order): free, or a provider
// with its ticks. Only the rows in and near the visible area have elements; spacers above and
// below stand for the others, so that a catalogue of thousands is drawn as quickly as a few rows.
var ROW_HEIGHT = 23;    // every row, free or not: cells 22 pixels high and a line below
var ROW_MARGIN = 20;    // rows made beyond the visible ones on either side
var shownFirst = 0, shownEnd = 0;  // the rows that have elements: [shownFirst, shownEnd)

function AddProvsTable(html) {
  document.getElementById('DIV_TD').innerHTML = html;
  provRows = [];
  shownFirst = shownEnd = 0;
  var table = document.getElementById('ProvsTable');
  var body = table.tBodies[0];
  body.appendChild(Spacer('spacer_top'));
  body.appendChild(Spacer('spacer_bottom'));
  Measure();
  table.addEventListener('click', TableClicked);
  OnClick('btn_add', function () { window.external.OnAddProvider(); return false; });
  document.getElementById('DIV_TABLE').addEventListener('scroll', ShowRowsInView);
}

function Spacer(id) {
  var row = document.createElement('tr');
  row.id = id;
  row.className = 'spacer';
  var cell = document.createElement('td');
  cell.colSpan = 12;
  row.appendChild(cell);
  return row;
}

// Every row's element, made for the rows that have none yet (for a look at the whole table).
function ProvsRows() { return provRows.map(RowElement); }

// A row of 12 cells: edges and separators around the name, the four formats and the edit button.
function FreeRow() {
  if (!freeRowTemplate) {
    var row = document.createElement('tr');
    var classes = ['edge-r', 'name', 'sep', 'fmt', 'sep', 'fmt', 'sep', 'fmt', 'sep', 'fmt', 'edge-l', 'edit'];
    classes.forEach(function (c) {
      var cell = document.createElement('td');
      cell.className = c;
      row.appendChild(cell);
    });
    freeRowTemplate = row;
  }
  return freeRowTemplate.cloneNode(true);
}

function InsertRowsInProvsTable(num) {
  for (var i = 0; i < num; ++i) provRows.push({used: false, element: null});
  ScheduleShowRows();
}

function AppendRow() {
  var record = {used: false, element: null};
  provRows.push(record);
  ScheduleShowRows();
  return record;
}

function IsFreeRow(row) { return row.record ? !row.record.used : row.cells[11].firstChild === null; }

// The row's element, filled from its record; made when it has none.
function RowElement(record) {
  if (!record.element) {
    record.element = FreeRow();
    record.element.record = record;
    if (record.used) FillRow(record);
  }
  return record.element;
}

// Which rows have elements follows the scrolling; after a change of the table it is worked out
// once, when the script that changed it has ended.
var showPending = false;
function ScheduleShowRows() {
  if (showPending) return;
  showPending = true;
  queueMicrotask(ShowRowsInView);
}

function ShowRowsInView() {
  showPending = false;
  var div = document.getElementById('DIV_TABLE');
  var body = document.getElementById('ProvsTable').tBodies[0];
  var visible = Math.ceil(div.clientHeight / ROW_HEIGHT) + 1;
  var first = Math.max(0, Math.floor(div.scrollTop / ROW_HEIGHT) - ROW_MARGIN);
  var end = Math.min(provRows.length, first + visible + 2 * ROW_MARGIN);
  var bottom = document.getElementById('spacer_bottom');
  // Elements of rows that left the range go; the range's rows are put in order between the spacers.
  var inRange = new Set(provRows.slice(first, end));
  body.querySelectorAll('tr:not(.spacer)').forEach(function (tr) {
    if (!inRange.has(tr.record)) tr.remove();
  });
  var next = bottom;
  for (var j = end - 1; j >= first; --j) {
    var row = RowElement(provRows[j]);
    if (row.nextSibling !== next || row.parentNode !== body) body.insertBefore(row, next);
    next = row;
  }
  document.getElementById('spacer_top').style.height = first * ROW_HEIGHT + 'px';
  bottom.style.height = (provRows.length - end) * ROW_HEIGHT + 'px';
  shownFirst = first;
  shownEnd = end;
}

// The longest prefix of the name, with "..", that fits the name column; the whole name when it fits.
// Names of letters whose widths simply add up (no shaping, and the label turns kerning off) are
// measured from each character's width, measured once; others are measured whole.
var SIMPLE_TEXT = /^[\u0020-\u007E\u00A0-\u02FF\u0370-\u058F]*$/;
var charWidths = new Map();

// Taken while the table is still empty: the font's look-up and the first measures bring the
// page's style up to date, which costs little then and the whole table later.
function Measure() {
  if (!measure) {
    measure = document.createElement('canvas').getContext('2d');
    var probe = document.createElement('label');
    probe.className = 'provname';
    document.getElementById('ProvsTable').appendChild(probe);
    // Built from its parts: with kerning off the style has no "font" shorthand to give.
    var style = getComputedStyle(probe);
    measure.font = [style.fontStyle, style.fontWeight, style.fontSize, style.fontFamily].join(' ');
    probe.remove();
    for (var c = 32; c < 127; ++c) CharWidth(String.fromCharCode(c));
  }
  return measure;
}

function CharWidth(c) {
  var w = charWidths.get(c);
  if (w === undefined) {
    w = Measure().measureText(c).width;
    charWidths.set(c, w);
  }
  return w;
}

// The longest prefix of the name, with "..", that fits the name column; the whole name when it fits.
function CutProviderName(name) {
  var chars = Array.from(name);
  if (SIMPLE_TEXT.test(name)) {
    var widths = [0];
    for (var i = 0; i < chars.length; ++i) widths.push(widths[i] + CharWidth(chars[i]));
    if (widths[chars.length] <= NAME_WIDTH) return name;
    var room = NAME_WIDTH - 2 * CharWidth('.');
    var k = chars.length;
    while (k > 0 && widths[k] > room) --k;
    return chars.slice(0, k).join('') + '..';
  }
  var m = Measure();
  if (m.measureText(name).width <= NAME_WIDTH) return name;
  var low = 0, high = chars.length;
  while (low < high) {
    var mid = (low + high + 1) >> 1;
    if (m.measureText(chars.slice(0, mid).join('') + '..').width <= NAME_WIDTH) low = mid; else high = mid - 1;
  }
  return chars.slice(0, low).join('') + '..';
}

// Measuring text brings the page's style up to date first: done between row changes it would
// cost the whole table each time, so all the names of one script are measured together at its end.
function CutNameLater(label, name) {
  label.textContent = name;
  if (namesToCut.length === 0) queueMicrotask(CutPendingNames);
  namesToCut.push(label, name);
}

function CutPendingNames() {
  var pending = namesToCut;
  namesToCut = [];
  for (var i = 0; i < pending.length; i += 2) {
    var name = pending[i + 1], shown = CutProviderName(name);
    if (shown !== name) {
      pending[i].textContent = shown;
      pending[i].title = name;
    } else if (pending[i].title) {
      pending[i].title = '';
    }
  }
}

// Cells' contents are cloned from these: quicker than making each element anew.
var proto = null;
function Proto() {
  if (!proto) {
    var box = document.createElement('input');
    box.type = 'checkbox';
    var label = document.createElement('label');
    label.className = 'provname';
    var edit = document.createElement('input');
    edit.type = 'image';
    edit.setAttribute('data-img', 'btn_edit');
    edit.alt = 'Edit';
    proto = {box: box, label: label, edit: edit};
  }
  return proto;
}

function SetProvider(index, guid, name, Boxes, Checks, Editable) {
  var rows = provRows;
  var record = null, scroll = false;
  if (index === -1) {
    if (rows.length <= VISIBLE_ROWS) {
      for (var i = 0; i < rows.length && !record; ++i) if (!rows[i].used) record = rows[i];
    }
    if (!record) {
      record = AppendRow();
      scroll = true;
    }
  } else if (index < 0) {
    return;
  } else if (index >= rows.length) {
    record = AppendRow();
  } else {
    record = rows[index];
  }
  record.used = true;
  record.guid = guid;
  record.name = String(name);
  record.boxes = Boxes;
  record.checks = Checks;
  record.editable = !!Editable;
  if (record.element) FillRow(record);
  if (scroll) {
    var div = document.getElementById('DIV_TABLE');
    div.scrollTop = div.scrollHeight + rows.length * ROW_HEIGHT;
    ShowRowsInView();
    document.getElementById('EndOfTheTable').scrollIntoView({block: 'nearest'});
  }
}

// The row's cells from its record: the provider's box and name, its format boxes, its edit button.
function FillRow(record) {
  var p = Proto();
  var guid = record.guid, Checks = record.checks;
  var selected = (Checks & CHK_SELF) !== 0;
  var cells = record.element.cells;

  var box = p.box.cloneNode(false);
  box.id = 'pn' + guid + '_namecheck';
  box.name = 'pcv' + guid + '_namecheck';
  box.setAttribute('guid', guid);
  box.checked = selected;
  box.disabled = !upperActive;
  var label = p.label.cloneNode(false);
  label.htmlFor = box.id;
  CutNameLater(label, record.name);
  cells[1].replaceChildren(box, label);

  for (var j = 0; j < 4; ++j) {
    var cell = cells[3 + 2 * j];
    if (record.boxes & FORMAT_BITS[j]) {
      var format = p.box.cloneNode(false);
      format.id = format.name = 'pc' + guid + '_check' + j;
      format.checked = (Checks & FORMAT_BITS[j]) !== 0;
      format.setAttribute('aria-label', FORMAT_LABELS[j] + ', ' + record.name);
      format.disabled = !selected || !upperActive;
      cell.replaceChildren(format);
    } else if (cell.firstChild) {
      cell.replaceChildren();
    }
  }

  if (record.editable) {
    var edit = p.edit.cloneNode(false);
    edit.id = edit.name = 'pb' + guid + '_btnedit';
    edit.setAttribute('guid', guid);
    SetEnabled(edit, selected && upperActive);
    cells[11].replaceChildren(edit);
  } else {
    cells[11].replaceChildren('\u00a0');
  }
}

function DeleteProvider(index) {
  if (index >= 0 && index < provRows.length) {
    var record = provRows.splice(index, 1)[0];
    if (record.element) record.element.remove();
  }
  if (provRows.length < VISIBLE_ROWS) AppendRow();
  ScheduleShowRows();
}

// An image button's look follows its state: "btn_edit.gif" or "btn_edit_disabled.gif".
function SetEnabled(button, enabled) {
  button.disabled = !enabled;
  button.src = button.getAttribute('data-img') + (enabled ? '.gif' : '_disabled.gif');
}

function RowBoxes(row) {
  var boxes = [];
  for (var j = 0; j < 4; ++j) {
    var box = row.cells[3 + 2 * j].firstChild;
    if (box) boxes.push(box);
  }
  return boxes;
}

function RowEdit(row) {
  var edit = row.cells[11].firstChild;
  return edit && edit.nodeType === Node.ELEMENT_NODE ? edit : null;
}

function EnableRow(row, providerBox, enabled) {
  if (providerBox) providerBox.disabled = !enabled.provider;
  RowBoxes(row).forEach(function (box) { box.disabled = !enabled.formats; });
  var edit = RowEdit(row);
  if (edit) SetEnabled(edit, enabled.formats);
}

// A click changes the row's record as well as its boxes: the record is what the row shows when
// it is made again after scrolling away.
function TableClicked(e) {
  var target = e.target;
  var row = target.closest('tr');
  if (!row || !row.record || !target.id) return;
  var record = row.record;
  var guid = target.getAttribute('guid');
  var m;
  if (/_namecheck$/.test(target.id)) {
    record.checks = target.checked ? record.checks | CHK_SELF : record.checks & ~CHK_SELF;
    EnableRow(row, null, {formats: target.checked});
    SendCommand('|ProvCheck,' + guid + ',' + (target.checked ? 1 : 0) + '|');
  } else if ((m = /^pc([0-9]+)_check([0-3])$/.exec(target.id))) {
    var bit = FORMAT_BITS[m[2]];
    record.checks = target.checked ? record.checks | bit : record.checks & ~bit;
    SendCommand('|FormatCheck,' + (target.checked ? 1 : 0) + ',' + m[1] + ',' + m[2] + '|');
  } else if (/_btnedit$/.test(target.id)) {
    e.preventDefault();
    ButtonRelease(target);
    var checks = row.cells[1].firstChild.checked ? CHK_SELF : 0;
    for (var j = 0; j < 4; ++j) {
      var box = row.cells[3 + 2 * j].firstChild;
      if (box && box.checked) checks |= FORMAT_BITS[j];
    }
    SendCommand('|UpdateChecksInfo,' + guid + ',' + checks + '|');
    window.external.EditProvider(provRows.indexOf(record), guid * 1);
  }
}

function SetProviderExclusive(dns, checks) {
  document.getElementById('DNS').value = dns;
  document.getElementById('qt').checked = (checks & CHK_DTYPE_QT) !== 0;
  document.getElementById('realm').checked = (checks & CHK_DTYPE_RM) !== 0;
  document.getElementById('windowsm').checked = (checks & CHK_DTYPE_WM) !== 0;
  document.getElementById('flash').checked = (checks & CHK_DTYPE_FLASH) !== 0;
}

function SetBandwidth(bwidth) {
  var list = document.getElementById('bandlist');
  var field = document.getElementById('bandwidth');
  if (BANDWIDTHS.indexOf(bwidth) >= 0) {
    list.value = String(bwidth);
    list.disabled = false;
    field.value = '';
  } else {
    list.disabled = true;
    field.value = String(bwidth);
  }
}

function BandwidthTyped() {
  document.getElementById('bandlist').disabled = document.getElementById('bandwidth').value !== '';
}

// The active part.

function SetActivePart(upper) {
  upperActive = upper;
  ShowActiveTitles();
  SetImage('btn_1', upper ? 'btn_a.gif' : 'btn_n.gif');
  SetImage('btn_2', upper ? 'btn_n.gif' : 'btn_a.gif');
  document.getElementById('btn_1').disabled = upper;
  document.getElementById('btn_2').disabled = !upper;
  var add = document.getElementById('btn_add');
  if (add) SetEnabled(add, upper);
  var table = document.getElementById('ProvsTable');
  if (table) {
    // Rows without elements take the part's state when they are made.
    provRows.forEach(function (record) {
      if (!record.used || !record.element) return;
      var box = record.element.cells[1].firstChild;
      EnableRow(record.element, box, {provider: upper, formats: upper && box.checked});
    });
  }
  ['DNS', 'flash', 'qt', 'realm', 'windowsm'].forEach(function (id) { document.getElementById(id).disabled = upper; });
}

function SetActiveUpPart() {
  SetActivePart(true);
  window.external.OnActivateUp();
}

function SetActiveTb2() {
  SetActivePart(false);
  window.external.OnActivateDown();
}

function PartClicked(upper) {
  if (!controlsEnabled || upper === upperActive) return;
  if (upper) SetActiveUpPart(); else SetActiveTb2();
}

function RaiseSaveBWidth() {
  var bandwidth = ReadBandwidth(true);
  if (bandwidth !== null) SendCommand('|SaveBandwidth,' + bandwidth + '|');
}

function StartTestClicked() {
  if (document.getElementById('btn_start').disabled) return;
  var bandwidth = ReadBandwidth(false);
  if (bandwidth === null) return;
  if (upperActive) {
    SendCommand('|StartTests,' + bandwidth + '|');
    return;
  }
  var text = document.getElementById('DNS').value;
  var name = TrimBlanks(text);
  if (name === '') { window.external.CustomMsgBox(MSG_ENTER_NAME, MB_ICONSTOP); return; }
  if (name.indexOf('"') >= 0) { window.external.CustomMsgBox(MSG_NO_QUOTES, MB_ICONSTOP); return; }
  var fourGroups = /^[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}$/.test(name);
  var dotted = fourGroups && IsDottedAddress(name);
  if (fourGroups !== dotted || (!dotted && !IsHostEntry(text))) {
    window.external.CustomMsgBox(MSG_ENTER_HOST, MB_ICONSTOP);
    return;
  }
  var checks = CHK_SELF;
  if (document.getElementById('flash').checked) checks |= CHK_DTYPE_FLASH;
  if (document.getElementById('qt').checked) checks |= CHK_DTYPE_QT;
  if (document.getElementById('realm').checked) checks |= CHK_DTYPE_RM;
  if (document.getElementById('windowsm').checked) checks |= CHK_DTYPE_WM;
  SendCommand('|StartTestExclusive,' + name + ',' + (dotted ? '""' : text) + ',' + (dotted ? name : '""') + ',' +
              checks + ',' + checks + ',' + bandwidth + '|');
}

// The page's controls.
document.addEventListener('DOMContentLoaded', function () {
  OnClick('btn_1', function () { PartClicked(true); });
  OnClick('a_1', function () { PartClicked(true); return false; });
  OnClick('skip_update', function () { window.external.OnSkipUpdate(); return false; });
  OnClick('btn_2', function () { PartClicked(false); });
  OnClick('a_2', function () { PartClicked(false); return false; });
  document.getElementById('bandwidth').addEventListener('input', function () { BandwidthTyped(); });
  OnClick('OpenRep', function () { window.external.OnOpenReport(); });
  OnClick('btn_start', function () { StartTestClicked(); });
});
window.addEventListener('load', function () { window.external.OnMainPageLoad(); });
