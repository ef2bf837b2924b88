// The edit dialog's page: filled by the program once loaded, checked here and handed back as
// UpdateProvider.
function SetInfo(sName, sDNS, sIPAddr, nbWidth, nBoxes, nChecks) {
  document.getElementsByName('ProvName')[0].value = sName;
  document.getElementById('DNS').value = sDNS !== '' ? sDNS : sIPAddr;
}

function OnUpdateClicked() {
  var form = CheckFormValid(document.getElementsByName('ProvName')[0], document.getElementById('DNS'),
                            null, null, null, null, null, null, null, null, null, null);
  if (form !== '') SendCommand('|UpdateProvider,' + form);
  return false;
}

// The page's controls.
document.addEventListener('DOMContentLoaded', function () {
  OnClick('btn_update', function () { return OnUpdateClicked(); });
  OnClick('btn_delete', function () { window.external.OnButtonClick('btn_delete'); return false; });
  OnClick('btn_cancel', function () { window.external.OnButtonClick('btn_cancel'); return false; });
});
window.addEventListener('load', function () { SendCommand('|Load|'); });
