#pragma once
// The names of the document's root maps and of the entries of the workbook
// map, the sheet maps and the cell maps: defined once, used everywhere.
#include <array>
#include <string_view>

namespace vek::document::key {

// Root maps.
inline constexpr std::string_view kWorkbook = "workbook";
inline constexpr std::string_view kSheets = "sheets";
inline constexpr std::string_view kSecurity = "security";

// Workbook map.
inline constexpr std::string_view kSheetOrder = "sheetOrder";
inline constexpr std::string_view kNamedRanges = "namedRanges";
inline constexpr std::string_view kTables = "tables";
inline constexpr std::string_view kDataTableRegions = "dataTableRegions";
inline constexpr std::string_view kSchemaVersion = "schemaVersion";
inline constexpr std::string_view kStylePalette = "stylePalette";
inline constexpr std::string_view kCalculationSettings = "calculationSettings";
inline constexpr std::string_view kWorkbookSettings = "workbookSettings";
inline constexpr std::string_view kSlicers = "slicers";

// The workbook settings map: one entry per setting (the keys of the settings'
// JSON form, in its order), the protection summary in a nested map.
inline constexpr std::string_view kShowHorizontalScrollbar = "showHorizontalScrollbar";
inline constexpr std::string_view kShowVerticalScrollbar = "showVerticalScrollbar";
inline constexpr std::string_view kAutoHideScrollBars = "autoHideScrollBars";
inline constexpr std::string_view kShowTabStrip = "showTabStrip";
inline constexpr std::string_view kShowFormulaBar = "showFormulaBar";
inline constexpr std::string_view kAllowSheetReorder = "allowSheetReorder";
inline constexpr std::string_view kAutoFitOnDoubleClick = "autoFitOnDoubleClick";
inline constexpr std::string_view kShowCutCopyIndicator = "showCutCopyIndicator";
inline constexpr std::string_view kAllowDragFill = "allowDragFill";
inline constexpr std::string_view kEnterKeyDirection = "enterKeyDirection";
inline constexpr std::string_view kAllowCellDragDrop = "allowCellDragDrop";
inline constexpr std::string_view kThemeId = "themeId";
inline constexpr std::string_view kThemeFontsId = "themeFontsId";
inline constexpr std::string_view kCulture = "culture";
inline constexpr std::string_view kSelectedSheetIds = "selectedSheetIds";
inline constexpr std::string_view kIsWorkbookProtected = "isWorkbookProtected";
inline constexpr std::string_view kWorkbookProtectionPasswordHash = "workbookProtectionPasswordHash";
inline constexpr std::string_view kWorkbookProtectionOptions = "workbookProtectionOptions";
inline constexpr std::string_view kDate1904 = "date1904";
inline constexpr std::string_view kDefaultTableStyleId = "defaultTableStyleId";
inline constexpr std::string_view kCustomSettings = "customSettings";
inline constexpr std::string_view kAutomaticConversionPolicy = "automaticConversionPolicy";
inline constexpr std::string_view kProtection = "protection";
inline constexpr std::string_view kIsProtected = "isProtected";
inline constexpr std::string_view kWorkbookHashValue = "workbookHashValue";
inline constexpr std::string_view kLockStructure = "lockStructure";
inline constexpr std::string_view kRangeBindings = "rangeBindings";

// Sheet map.
inline constexpr std::string_view kProperties = "properties";
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kCells = "cells";
inline constexpr std::string_view kCellProperties = "cellProperties";
inline constexpr std::string_view kGridIndex = "gridIndex";
inline constexpr std::string_view kRowOrder = "rowOrder";
inline constexpr std::string_view kColOrder = "colOrder";
inline constexpr std::string_view kRowHeights = "rowHeights";
inline constexpr std::string_view kColWidths = "colWidths";
inline constexpr std::string_view kSchemas = "schemas";
inline constexpr std::string_view kPivotTables = "pivotTables";
inline constexpr std::string_view kMerges = "merges";
inline constexpr std::string_view kMergeBackups = "mergeBackups";
inline constexpr std::string_view kManualHiddenRows = "manualHiddenRows";
inline constexpr std::string_view kFilterHiddenRows = "filterHiddenRows";
inline constexpr std::string_view kHiddenRows = "hiddenRows";
inline constexpr std::string_view kHiddenCols = "hiddenCols";
inline constexpr std::string_view kRowFormats = "rowFormats";
inline constexpr std::string_view kColFormats = "colFormats";
inline constexpr std::string_view kComments = "comments";
inline constexpr std::string_view kFilters = "filters";
inline constexpr std::string_view kFilterMetadataBindings = "filterMetadataBindings";
inline constexpr std::string_view kSparklines = "sparklines";
inline constexpr std::string_view kConditionalFormat = "conditionalFormat";
inline constexpr std::string_view kBindings = "bindings";
inline constexpr std::string_view kGrouping = "grouping";
inline constexpr std::string_view kSorting = "sorting";
inline constexpr std::string_view kFloatingObjects = "floatingObjects";
inline constexpr std::string_view kFloatingObjectGroups = "floatingObjectGroups";
inline constexpr std::string_view kFloatingObjectOrder = "floatingObjectOrder";
inline constexpr std::string_view kRanges = "ranges";
inline constexpr std::string_view kRangePayloads = "rangePayloads";
inline constexpr std::string_view kRangeFormats = "rangeFormats";
inline constexpr std::string_view kCfRules = "cfRules";
inline constexpr std::string_view kValidationRules = "validationRules";

// The empty child maps every sheet built from a snapshot receives, in order.
inline constexpr std::array<std::string_view, 28> kSheetChildMaps = {
    kCellProperties, kRowHeights,   kColWidths,       kSchemas,        kPivotTables,      kMerges,
    kMergeBackups,   kManualHiddenRows, kFilterHiddenRows, kHiddenRows, kHiddenCols,      kRowFormats,
    kColFormats,     kComments,     kFilters,         kSparklines,     kConditionalFormat, kBindings,
    kGrouping,       kSorting,      kFloatingObjects, kFloatingObjectGroups, kRanges,   kRangePayloads,
    kRangeFormats,   kRangeBindings, kCfRules,        kValidationRules};

// Grid index map.
inline constexpr std::string_view kPosToId = "posToId";
inline constexpr std::string_view kIdToPos = "idToPos";
inline constexpr std::string_view kRowAxis = "rowAxis";
inline constexpr std::string_view kColAxis = "colAxis";

// Comment entries: the cell a comment belongs to.
inline constexpr std::string_view kCommentCellRef = "cellRef";
// Sparkline entries: the key of a cell's sparkline is this prefix, the row,
// "," and the column (0-based, decimal).
inline constexpr std::string_view kSparklineCellPrefix = "idx:";

// Cell map.
inline constexpr std::string_view kValue = "v";
inline constexpr std::string_view kFormula = "f";
inline constexpr std::string_view kFormulaTemplate = "ft";
inline constexpr std::string_view kFormulaRefs = "fr";
inline constexpr std::string_view kFormulaDynamicArray = "fda";
inline constexpr std::string_view kFormulaVolatile = "fv";
inline constexpr std::string_view kFormulaAggregate = "fa";
inline constexpr std::string_view kRichText = "rt";
inline constexpr std::string_view kArrayRef = "ar";
inline constexpr std::string_view kImportedFormula = "fm";
inline constexpr std::string_view kHyperlink = "h";

}  // namespace vek::document::key

namespace vek::document {

// Transaction origins.
inline constexpr std::string_view kOriginUser = "user";

}  // namespace vek::document
