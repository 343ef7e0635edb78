const chrome = Application("«browserName»");
const result = {};
if (chrome.running()) {
  const stateScript = `(() => {
    const media = Array.from(document.querySelectorAll("audio,video"));
    const usable = media.filter(element =>
      Number(element.readyState) > 0 || Number(element.currentTime) > 0 || Number(element.duration) > 0
    );
    const playing = usable.filter(element =>
      !element.paused && !element.ended && !element.muted && Number(element.volume) > 0
    );
    const session = navigator.mediaSession || null;
    const hasPauseControl = Array.from(document.querySelectorAll("button,[role='button']")).some(element => {
      const name = String(element.getAttribute("aria-label") || element.getAttribute("title") || "")
        .normalize("NFKC").toLowerCase().trim();
      const rect = element.getBoundingClientRect();
      return rect.width > 0 && rect.height > 0 && ["pause", "暂停", "暫停"].includes(name);
    });
    const active = playing[0] || usable[0] || media[0] || null;
    const onlyUnloaded = media.length > 0 && usable.length === 0;
    return JSON.stringify({
      isPlaying: playing.length > 0 ||
        (!onlyUnloaded && ((session && session.playbackState === "playing") || hasPauseControl)),
      elapsed: active ? (Number(active.currentTime) || 0) : -1,
      duration: active ? (Number(active.duration) || 0) : -1
    });
  })();`;
  for (const [windowID, tabID] of [«targets»]) {
    try {
      const tab = chrome.windows.byId(Number(windowID)).tabs.byId(Number(tabID));
      result[windowID + ":" + tabID] = JSON.parse(tab.execute({ javascript: stateScript }) || "null");
    } catch (error) {}
  }
}
JSON.stringify(result);