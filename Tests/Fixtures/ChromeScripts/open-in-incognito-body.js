    if (!chrome.running()) return "0";
    let targetWindow = chrome.windows().find(window => String(window.mode()) === "incognito");
    if (!targetWindow) {
      targetWindow = chrome.Window({mode: "incognito"}).make();
      targetWindow.activeTab.url = "«url»";
    } else {
      targetWindow.tabs.push(chrome.Tab({url: "«url»"}));
      targetWindow.activeTabIndex = targetWindow.tabs.length;
    }
    targetWindow.minimized = false;
    targetWindow.index = 1;
    chrome.activate();
    return "1";