// The testing progress page: a row per provider with its three progress bars and its cancel
// button. The program adds the rows and moves the bars; the buttons below call it back.

function Row(guid) {
  var rows = document.getElementById('TBProgress').rows;
  for (var i = 0; i < rows.length; i++)
    if (rows[i].getAttribute('data-guid') === String(guid)) return rows[i];
  return null;
}

// address: given for a further address of a host, shown under its name.
function InsertProgress(name, guid, last, address) {
  var table = document.getElementById('TBProgress');
  var count = table.rows.length;
  var row = table.insertRow(-1);
  row.setAttribute('data-guid', String(guid));
  var nameCell = row.insertCell(-1);
  nameCell.className = 'name';
  nameCell.textContent = CutName(name, 135);
  nameCell.title = String(name);
  ShowRowAddress(nameCell, address);
  var bars = row.insertCell(-1);
  bars.className = 'bars';
  STAGES.forEach(function (stage) {
    var bar = document.createElement('span');
    bar.className = 'bar';
    var id = guid + '_' + stage;
    bar.innerHTML = '<img id="progrbeg_' + id + '" src="linebl.gif" alt="">' +
                    '<img id="progr_' + id + '" src="linegc.gif" alt="" width="1" data-percent="0">' +
                    '<img id="progrend_' + id + '" src="linebr.gif" alt="">';
    bars.appendChild(bar);
  });
  var cancel = row.insertCell(-1);
  cancel.className = 'cancel';
  cancel.innerHTML = '<input type="image" id="cncl_' + guid + '" src="btn_cancel.gif" alt="Cancel">';
  document.getElementById('cncl_' + guid).onclick = function () {
    EnableCancel(guid, false);
    window.external.CancelTests(guid);
  };

  if (count === 0) {
    row.className = 'row-first';
  } else if (String(last) === '1') {
    row.className = 'row-last';
    if (count > 1) table.rows[count - 1].className = 'row-middle';
  } else {
    row.className = 'row-middle';
  }
}

function Bar(guid, stage, part) {
  return document.getElementById(part + '_' + guid + '_' + stage);
}

function SetProgress(guid, stage, percent) {
  var body = Bar(guid, stage, 'progr');
  if (!body) return;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  var before = parseInt(body.getAttribute('width'), 10) || 0;
  var width = Math.floor(12.0 * percent / 10.0);
  body.setAttribute('width', String(width));
  body.setAttribute('data-percent', String(percent));
  var colour = percent > 0 ? '_orange' : '';
  Bar(guid, stage, 'progrbeg').src = 'linebl' + colour + '.gif';
  body.src = 'linegc' + colour + '.gif';
  if (percent === 100) Bar(guid, stage, 'progrend').src = 'linebr_orange.gif';
  else if (width < before) Bar(guid, stage, 'progrend').src = 'linebr.gif';
}

function ColourBar(guid, stage, colour) {
  var body = Bar(guid, stage, 'progr');
  if (!body) return;
  var percent = parseInt(body.getAttribute('data-percent'), 10);
  if (percent === 0) return;
  Bar(guid, stage, 'progrbeg').src = 'linebl_' + colour + '.gif';
  body.src = 'linegc_' + colour + '.gif';
  if (percent === 100) Bar(guid, stage, 'progrend').src = 'linebr_' + colour + '.gif';
}

function SetFailed(guid, stage) { ColourBar(guid, stage, 'red'); }
function SetSucceeded(guid, stage) { ColourBar(guid, stage, 'green'); }
function SetCancelled(guid, stage) { ColourBar(guid, stage, 'yellow'); }

function SetTestingTitle(title) {
  // At most 40 characters, then "..".
  document.getElementById('PageTitle').textContent =
      CutText(title, function (prefix) { return Array.from(prefix).length <= 40; });
}

function EnableButton(id, enabled, image, disabledImage) {
  var button = document.getElementById(id);
  if (!button) return;
  button.disabled = !enabled;
  button.src = enabled ? image : disabledImage;
}

function EnableCancel(guid, enabled) {
  EnableButton('cncl_' + guid, enabled, 'btn_cancel.gif', 'btn_cancel_dis.gif');
}
function EnableCancelAll(enabled) {
  EnableButton('btn_cancel_all', enabled, 'btn_cancelall.gif', 'btn_cancelall_disabled.gif');
}
function EnableTestParams(enabled) {
  EnableButton('btn_param', enabled, 'btn_testpar.gif', 'btn_testpar_disabled.gif');
}
function EnableViewResults(enabled) {
  EnableButton('btn_result', enabled, 'btn_viewresults.gif', 'btn_viewresults_disabled.gif');
}

function ShowResultsIfFinished() {
  var button = document.getElementById('btn_result');
  if (button && !button.disabled) window.external.OnViewResults();
}

function CancelAllClicked() {
  document.getElementById('PageTitle').textContent = 'Tests cancelled';
  window.external.OnCancelAllTests();
}

// The page's controls.
document.addEventListener('DOMContentLoaded', function () {
  OnClick('btn_cancel_all', function () { CancelAllClicked(); });
  OnClick('btn_param', function () { window.external.OnTestParams(); });
  OnClick('btn_result', function () { window.external.OnViewResults(); });
});
window.addEventListener('load', function () { SendCommand('|FillTestsTable|'); });
