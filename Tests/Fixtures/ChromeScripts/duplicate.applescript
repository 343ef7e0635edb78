tell application id "com.google.Chrome"
    if it is not running then return
    try
        set targetWindow to first window whose id is «windowNumber»
    on error
        return "window-not-found"
    end try
    set targetTabIndex to my tabIndexForID(targetWindow, "«tabID»")
    if targetTabIndex is 0 then return ""
    set newTab to make new tab at after tab targetTabIndex of targetWindow with properties {URL:"«url»"}
    set resultText to (id of targetWindow as text) & "|" & (id of newTab as text) & "|" & ((targetTabIndex + 1) as text)
    try
        set active tab index of targetWindow to targetTabIndex + 1
        set index of targetWindow to 1
        activate
    end try
    return resultText
end tell

on tabIndexForID(targetWindow, targetTabID)
    tell application id "com.google.Chrome"
        set tabCount to count tabs of targetWindow
        repeat with currentTabIndex from 1 to tabCount
            if id of tab currentTabIndex of targetWindow as text is targetTabID then
                return currentTabIndex
            end if
        end repeat
    end tell
    return 0
end tabIndexForID