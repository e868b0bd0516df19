# The design-time property pages and the host dialog that runs them.
target_sources(fTb2 PRIVATE
    pages/PropertyPage.cpp pages/PropertyPage.h pages/PageHost.cpp pages/PageHost.h
    pages/PageSupport.cpp pages/PageSupport.h pages/FormatSummary.cpp pages/FormatSummary.h
    pages/ppgColumns.cpp pages/ppgColumns.h pages/ppgForeigns.cpp pages/ppgForeigns.h
    pages/ppgStyle.cpp pages/ppgStyle.h pages/ppgList.cpp pages/ppgList.h
    pages/FormatEditor.cpp pages/FormatEditor.h pages/ppgTxtFormat.cpp pages/ppgTxtFormat.h)
