// The Apple SDK declarations that the macOS backend uses, and nothing else,
// transcribed by hand from Apple's public documentation so that
// scripts/check-macos.sh can compile platform/macos/*.mm on a machine without
// the SDK. It stands in for the framework umbrella headers (AppKit, Foundation,
// ApplicationServices, CoreGraphics, CoreFoundation, Carbon, dispatch). It is
// never linked and never shipped; a real build on a Mac uses the real SDK.
//
// Each declaration names the documentation page it was taken from (under
// https://developer.apple.com/documentation/ unless a full address is given).
// Where a page gives only the Swift spelling, the C or Objective-C shape is the
// one that page's "Objective-C" language view shows. Keep this file to what the
// backend calls: a symbol here that the backend no longer uses should go.
//
// Known gaps between this transcription and the SDK, which only a Mac build
// can catch: nullability annotations and availability macros are left out;
// BOOL is bool on arm64 and signed char on x86_64 (this file takes the host's
// x86_64 form); the dispatch object types are declared the way the SDK does
// under Objective-C ARC (OS_OBJECT_USE_OBJC), as NSObject<protocol> pointers.
#pragma once

#include <stdbool.h>
#include <stdint.h>
#include <sys/types.h>
#include <time.h>

// ---------------------------------------------------------------------------
// Objective-C basics (objectivec/objective-c_runtime, foundation/nsobject)

// objectivec/bool
typedef signed char BOOL;
// objectivec/nil  (objc/objc.h: nullptr in C++)
#define nil nullptr
// foundation/nsinteger, foundation/nsuinteger
typedef long NSInteger;
typedef unsigned long NSUInteger;
// foundation/unichar
typedef unsigned short unichar;

// objectivec/nsobjectprotocol
@protocol NSObject
// objectivec/nsobjectprotocol/iskind(of:)
- (BOOL)isKindOfClass:(Class)aClass;
@end

// objectivec/nsobject
@interface NSObject <NSObject>
// objectivec/nsobject/alloc()
+ (instancetype)alloc;
// objectivec/nsobject/class()
+ (Class)class;
// objectivec/nsobject/init()
- (instancetype)init;
@end

// ---------------------------------------------------------------------------
// Foundation

// foundation/nsrange
typedef struct _NSRange {
  NSUInteger location;
  NSUInteger length;
} NSRange;
// foundation/nsmakerange(_:_:)
static inline NSRange NSMakeRange(NSUInteger loc, NSUInteger len) {
  NSRange r;
  r.location = loc;
  r.length = len;
  return r;
}

// foundation/nsstring
@interface NSString : NSObject
// foundation/nsstring/length
@property(readonly) NSUInteger length;
// foundation/nsstring/getcharacters(_:range:)
- (void)getCharacters:(unichar*)buffer range:(NSRange)range;
// foundation/nsstring/init(characters:length:)  (+stringWithCharacters:length:)
+ (instancetype)stringWithCharacters:(const unichar*)characters length:(NSUInteger)length;
@end

// foundation/nsdata
@interface NSData : NSObject
// foundation/nsdata/length
@property(readonly) NSUInteger length;
// foundation/nsdata/bytes
@property(readonly) const void* bytes;
// foundation/nsdata/init(bytes:length:)  (+dataWithBytes:length:)
+ (instancetype)dataWithBytes:(const void*)bytes length:(NSUInteger)length;
@end

// foundation/nsarray
@interface NSArray<__covariant ObjectType> : NSObject
// foundation/nsarray/count
@property(readonly) NSUInteger count;
// foundation/nsarray/object(at:)  (-objectAtIndex:)
- (ObjectType)objectAtIndex:(NSUInteger)index;
@end

// foundation/nsmutablearray
@interface NSMutableArray<ObjectType> : NSArray <ObjectType>
// foundation/nsmutablearray/init(capacity:)  (+arrayWithCapacity:)
+ (instancetype)arrayWithCapacity:(NSUInteger)numItems;
// foundation/nsmutablearray/add(_:)  (-addObject:)
- (void)addObject:(ObjectType)anObject;
@end

// foundation/nsvalue
@interface NSValue : NSObject
@end

// foundation/nsnumber
@interface NSNumber : NSValue
// foundation/nsnumber/intvalue  (-integerValue; the Swift page is named intValue)
@property(readonly) NSInteger integerValue;
// foundation/nsnumber/doublevalue
@property(readonly) double doubleValue;
@end

// ---------------------------------------------------------------------------
// AppKit: pasteboards

// appkit/nspasteboard/pasteboardtype
typedef NSString* NSPasteboardType;

// appkit/nspasteboardwriting
@protocol NSPasteboardWriting <NSObject>
@end

// appkit/nspasteboarditem
@interface NSPasteboardItem : NSObject <NSPasteboardWriting>
// appkit/nspasteboarditem/types
@property(readonly, copy) NSArray<NSPasteboardType>* types;
// appkit/nspasteboarditem/data(fortype:)
- (NSData*)dataForType:(NSPasteboardType)type;
// appkit/nspasteboarditem/setdata(_:fortype:)
- (BOOL)setData:(NSData*)data forType:(NSPasteboardType)type;
@end

// appkit/nspasteboard
@interface NSPasteboard : NSObject
// appkit/nspasteboard/general
@property(class, readonly, strong) NSPasteboard* generalPasteboard;
// appkit/nspasteboard/withuniquename()
+ (NSPasteboard*)pasteboardWithUniqueName;
// appkit/nspasteboard/pasteboarditems
@property(readonly, copy) NSArray<NSPasteboardItem*>* pasteboardItems;
// appkit/nspasteboard/changecount
@property(readonly) NSInteger changeCount;
// appkit/nspasteboard/clearcontents()
- (NSInteger)clearContents;
// appkit/nspasteboard/writeobjects(_:)
- (BOOL)writeObjects:(NSArray<id<NSPasteboardWriting>>*)objects;
// appkit/nspasteboard/string(fortype:)
- (NSString*)stringForType:(NSPasteboardType)dataType;
// appkit/nspasteboard/setstring(_:fortype:)
- (BOOL)setString:(NSString*)string forType:(NSPasteboardType)dataType;
// appkit/nspasteboard/releaseglobally()
- (void)releaseGlobally;
@end

// ---------------------------------------------------------------------------
// AppKit: workspace

// appkit/nsapplication/activationoptions
typedef NSUInteger NSApplicationActivationOptions;
enum : NSUInteger {
  NSApplicationActivateAllWindows = 1 << 0,
  NSApplicationActivateIgnoringOtherApps = 1 << 1,
};

// appkit/nsrunningapplication
@interface NSRunningApplication : NSObject
// appkit/nsrunningapplication/init(processidentifier:)
+ (instancetype)runningApplicationWithProcessIdentifier:(pid_t)pid;
// appkit/nsrunningapplication/localizedname
@property(readonly, copy) NSString* localizedName;
// appkit/nsrunningapplication/bundleidentifier
@property(readonly, copy) NSString* bundleIdentifier;
// appkit/nsrunningapplication/processidentifier
@property(readonly) pid_t processIdentifier;
// appkit/nsrunningapplication/isactive
@property(readonly, getter=isActive) BOOL active;
// appkit/nsrunningapplication/activate(options:)
- (BOOL)activateWithOptions:(NSApplicationActivationOptions)options;
@end

// appkit/nsworkspace
@interface NSWorkspace : NSObject
// appkit/nsworkspace/shared
@property(class, readonly, strong) NSWorkspace* sharedWorkspace;
// appkit/nsworkspace/frontmostapplication
@property(readonly, strong) NSRunningApplication* frontmostApplication;
@end

// ---------------------------------------------------------------------------
// CoreFoundation

extern "C" {

// corefoundation/cfindex, corefoundation/cftypeid, corefoundation/cftyperef
typedef long CFIndex;
typedef unsigned long CFTypeID;
typedef const void* CFTypeRef;
// kernel/boolean  (MacTypes.h: unsigned char)
typedef unsigned char Boolean;
// corefoundation/cftimeinterval
typedef double CFTimeInterval;

// corefoundation/cfstring
typedef const struct __CFString* CFStringRef;
// corefoundation/cfallocator, corefoundation/kcfallocatordefault
typedef const struct __CFAllocator* CFAllocatorRef;
extern const CFAllocatorRef kCFAllocatorDefault;
// corefoundation/cfmachport
typedef struct __CFMachPort* CFMachPortRef;
// corefoundation/cfrunloopsource
typedef struct __CFRunLoopSource* CFRunLoopSourceRef;
// corefoundation/cfrunloop
typedef struct __CFRunLoop* CFRunLoopRef;
// corefoundation/cfrunloopmode, kcfrunloopdefaultmode, kcfrunloopcommonmodes
typedef CFStringRef CFRunLoopMode;
extern const CFRunLoopMode kCFRunLoopDefaultMode;
extern const CFRunLoopMode kCFRunLoopCommonModes;
// corefoundation/cfpropertylist
typedef CFTypeRef CFPropertyListRef;

// corefoundation/cfrange
typedef struct {
  CFIndex location;
  CFIndex length;
} CFRange;

// corefoundation/cfrunlooprunresult
enum CFRunLoopRunResult : int32_t {
  kCFRunLoopRunFinished = 1,
  kCFRunLoopRunStopped = 2,
  kCFRunLoopRunTimedOut = 3,
  kCFRunLoopRunHandledSource = 4,
};

// corefoundation/cfrelease(_:)
void CFRelease(CFTypeRef cf);
// corefoundation/cfgettypeid(_:)
CFTypeID CFGetTypeID(CFTypeRef cf);
// corefoundation/cfstringgettypeid()
CFTypeID CFStringGetTypeID(void);

// corefoundation/cfrunloopgetmain()
CFRunLoopRef CFRunLoopGetMain(void);
// corefoundation/cfrunloopruninmode(_:_:_:)
CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds,
                                      Boolean returnAfterSourceHandled);
// corefoundation/cfrunloopstop(_:)
void CFRunLoopStop(CFRunLoopRef rl);
// corefoundation/cfrunloopaddsource(_:_:_:)
void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode);
// corefoundation/cfrunloopremovesource(_:_:_:)
void CFRunLoopRemoveSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode);

// corefoundation/cfmachportcreaterunloopsource(_:_:_:)
CFRunLoopSourceRef CFMachPortCreateRunLoopSource(CFAllocatorRef allocator, CFMachPortRef port, CFIndex order);
// corefoundation/cfmachportinvalidate(_:)
void CFMachPortInvalidate(CFMachPortRef port);

// corefoundation/cfpreferencescopyappvalue(_:_:)
CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID);

// ---------------------------------------------------------------------------
// ApplicationServices (HIServices): accessibility

// applicationservices/axuielement
typedef const struct __AXUIElement* AXUIElementRef;
// applicationservices/axvalue
typedef const struct __AXValue* AXValueRef;

// applicationservices/axerror
enum AXError : int32_t {
  kAXErrorSuccess = 0,
  kAXErrorFailure = -25200,
  kAXErrorIllegalArgument = -25201,
  kAXErrorInvalidUIElement = -25202,
  kAXErrorInvalidUIElementObserver = -25203,
  kAXErrorCannotComplete = -25204,
  kAXErrorAttributeUnsupported = -25205,
  kAXErrorActionUnsupported = -25206,
  kAXErrorNotificationUnsupported = -25207,
  kAXErrorNotImplemented = -25208,
  kAXErrorNotificationAlreadyRegistered = -25209,
  kAXErrorNotificationNotRegistered = -25210,
  kAXErrorAPIDisabled = -25211,
  kAXErrorNoValue = -25212,
  kAXErrorParameterizedAttributeUnsupported = -25213,
  kAXErrorNotEnoughPrecision = -25214,
};

// applicationservices/axvaluetype
enum AXValueType : uint32_t {
  kAXValueTypeCGPoint = 1,
  kAXValueTypeCGSize = 2,
  kAXValueTypeCGRect = 3,
  kAXValueTypeCFRange = 4,
  kAXValueTypeAXError = 5,
  kAXValueTypeIllegal = 0,
};

// applicationservices/axisprocesstrusted()  (bool in current SDKs, Boolean in older ones;
// the backend works with either)
bool AXIsProcessTrusted(void);
// applicationservices/axuielementcreatesystemwide()
AXUIElementRef AXUIElementCreateSystemWide(void);
// applicationservices/axuielementcopyattributevalue(_:_:_:)
AXError AXUIElementCopyAttributeValue(AXUIElementRef element, CFStringRef attribute, CFTypeRef* value);
// applicationservices/axuielementcopyparameterizedattributevalue(_:_:_:_:)
AXError AXUIElementCopyParameterizedAttributeValue(AXUIElementRef element, CFStringRef parameterizedAttribute,
                                                   CFTypeRef parameter, CFTypeRef* result);
// applicationservices/axuielementsetmessagingtimeout(_:_:)
AXError AXUIElementSetMessagingTimeout(AXUIElementRef element, float timeoutInSeconds);
// applicationservices/axuielementgettypeid()
CFTypeID AXUIElementGetTypeID(void);
// applicationservices/axvaluegettypeid()
CFTypeID AXValueGetTypeID(void);
// applicationservices/axvaluegettype(_:)
AXValueType AXValueGetType(AXValueRef value);
// applicationservices/axvaluecreate(_:_:)
AXValueRef AXValueCreate(AXValueType theType, const void* valuePtr);
// applicationservices/axvaluegetvalue(_:_:_:)  (bool, or Boolean in older SDKs)
bool AXValueGetValue(AXValueRef value, AXValueType theType, void* valuePtr);

// ---------------------------------------------------------------------------
// Carbon (HIToolbox)

// https://developer.apple.com/library/archive/technotes/tn2150/_index.html
// (IsSecureEventInputEnabled, HIToolbox/CarbonEvents.h)
Boolean IsSecureEventInputEnabled(void);

// ---------------------------------------------------------------------------
// CoreGraphics: events and taps

// coregraphics/cgevent
typedef struct __CGEvent* CGEventRef;
// coregraphics/cgeventsource
typedef struct __CGEventSource* CGEventSourceRef;
// coregraphics/cgeventtapproxy
typedef struct __CGEventTapProxy* CGEventTapProxy;
// coregraphics/cgkeycode
typedef uint16_t CGKeyCode;
// coregraphics/cgeventmask
typedef uint64_t CGEventMask;

// coregraphics/cgeventflags
enum CGEventFlags : uint64_t {
  kCGEventFlagMaskAlphaShift = 0x00010000,
  kCGEventFlagMaskShift = 0x00020000,
  kCGEventFlagMaskControl = 0x00040000,
  kCGEventFlagMaskAlternate = 0x00080000,
  kCGEventFlagMaskCommand = 0x00100000,
  kCGEventFlagMaskHelp = 0x00400000,
  kCGEventFlagMaskSecondaryFn = 0x00800000,
  kCGEventFlagMaskNumericPad = 0x00200000,
  kCGEventFlagMaskNonCoalesced = 0x00000100,
};

// coregraphics/cgeventtype
enum CGEventType : uint32_t {
  kCGEventNull = 0,
  kCGEventLeftMouseDown = 1,
  kCGEventLeftMouseUp = 2,
  kCGEventRightMouseDown = 3,
  kCGEventRightMouseUp = 4,
  kCGEventMouseMoved = 5,
  kCGEventLeftMouseDragged = 6,
  kCGEventRightMouseDragged = 7,
  kCGEventKeyDown = 10,
  kCGEventKeyUp = 11,
  kCGEventFlagsChanged = 12,
  kCGEventScrollWheel = 22,
  kCGEventTabletPointer = 23,
  kCGEventTabletProximity = 24,
  kCGEventOtherMouseDown = 25,
  kCGEventOtherMouseUp = 26,
  kCGEventOtherMouseDragged = 27,
  kCGEventTapDisabledByTimeout = 0xFFFFFFFE,
  kCGEventTapDisabledByUserInput = 0xFFFFFFFF,
};

// coregraphics/cgeventsourcestateid
enum CGEventSourceStateID : int32_t {
  kCGEventSourceStatePrivate = -1,
  kCGEventSourceStateCombinedSessionState = 0,
  kCGEventSourceStateHIDSystemState = 1,
};

// coregraphics/cgeventtaplocation
enum CGEventTapLocation : uint32_t {
  kCGHIDEventTap = 0,
  kCGSessionEventTap = 1,
  kCGAnnotatedSessionEventTap = 2,
};

// coregraphics/cgeventtapplacement
enum CGEventTapPlacement : uint32_t {
  kCGHeadInsertEventTap = 0,
  kCGTailAppendEventTap = 1,
};

// coregraphics/cgeventtapoptions
enum CGEventTapOptions : uint32_t {
  kCGEventTapOptionDefault = 0x00000000,
  kCGEventTapOptionListenOnly = 0x00000001,
};

// coregraphics/cgeventfield  (only the field the tap reads)
enum CGEventField : uint32_t {
  kCGKeyboardEventKeycode = 9,
};

// coregraphics/cgeventtapcallback
typedef CGEventRef (*CGEventTapCallBack)(CGEventTapProxy proxy, CGEventType type, CGEventRef event,
                                         void* userInfo);

// coregraphics/cgeventsource/init(stateid:)  (CGEventSourceCreate)
CGEventSourceRef CGEventSourceCreate(CGEventSourceStateID stateID);
// coregraphics/cgeventsource/flagsstate(_:)  (CGEventSourceFlagsState)
CGEventFlags CGEventSourceFlagsState(CGEventSourceStateID stateID);
// coregraphics/cgevent/init(keyboardeventsource:virtualkey:keydown:)  (CGEventCreateKeyboardEvent)
CGEventRef CGEventCreateKeyboardEvent(CGEventSourceRef source, CGKeyCode virtualKey, bool keyDown);
// coregraphics/cgevent/flags  (CGEventGetFlags, CGEventSetFlags)
CGEventFlags CGEventGetFlags(CGEventRef event);
void CGEventSetFlags(CGEventRef event, CGEventFlags flags);
// coregraphics/cgevent/getintegervaluefield(_:)  (CGEventGetIntegerValueField)
int64_t CGEventGetIntegerValueField(CGEventRef event, CGEventField field);
// coregraphics/cgevent/post(tap:)  (CGEventPost)
void CGEventPost(CGEventTapLocation tap, CGEventRef event);
// coregraphics/cgevent/tapcreate(tap:place:options:eventsofinterest:callback:userinfo:)
CFMachPortRef CGEventTapCreate(CGEventTapLocation tap, CGEventTapPlacement place, CGEventTapOptions options,
                               CGEventMask eventsOfInterest, CGEventTapCallBack callback, void* userInfo);
// coregraphics/cgevent/tapenable(tap:enable:)  (CGEventTapEnable)
void CGEventTapEnable(CFMachPortRef tap, bool enable);
// coregraphics/cgpreflightlisteneventaccess()
bool CGPreflightListenEventAccess(void);

// ---------------------------------------------------------------------------
// Dispatch (libdispatch)

// dispatch/dispatch_time_t, dispatch_time_now, dispatch_time_forever
typedef uint64_t dispatch_time_t;
#define DISPATCH_TIME_NOW (0ull)
#define DISPATCH_TIME_FOREVER (~0ull)
// dispatch/dispatch_block_t
typedef void (^dispatch_block_t)(void);
// dispatch/dispatch_qos_class_t  (sys/qos.h: qos_class_t)
enum qos_class_t : unsigned int {
  QOS_CLASS_USER_INTERACTIVE = 0x21,
  QOS_CLASS_USER_INITIATED = 0x19,
  QOS_CLASS_DEFAULT = 0x15,
  QOS_CLASS_UTILITY = 0x11,
  QOS_CLASS_BACKGROUND = 0x09,
  QOS_CLASS_UNSPECIFIED = 0x00,
};

}  // extern "C"

// dispatch/dispatch_object_t, dispatch_queue_t, dispatch_queue_main_t,
// dispatch_queue_global_t, dispatch_group_t  (Objective-C object types under ARC)
@protocol OS_dispatch_object <NSObject>
@end
@protocol OS_dispatch_queue <OS_dispatch_object>
@end
@protocol OS_dispatch_queue_serial <OS_dispatch_queue>
@end
@protocol OS_dispatch_queue_main <OS_dispatch_queue_serial>
@end
@protocol OS_dispatch_queue_global <OS_dispatch_queue>
@end
@protocol OS_dispatch_group <OS_dispatch_object>
@end
typedef NSObject<OS_dispatch_queue>* dispatch_queue_t;
typedef NSObject<OS_dispatch_queue_main>* dispatch_queue_main_t;
typedef NSObject<OS_dispatch_queue_global>* dispatch_queue_global_t;
typedef NSObject<OS_dispatch_group>* dispatch_group_t;

extern "C" {
// dispatch/dispatch_get_main_queue()
dispatch_queue_main_t dispatch_get_main_queue(void);
// dispatch/dispatch_get_global_queue(_:_:)
dispatch_queue_global_t dispatch_get_global_queue(intptr_t identifier, uintptr_t flags);
// dispatch/dispatch_async(_:_:)
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);
// dispatch/dispatch_after(_:_:_:)
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);
// dispatch/dispatch_time(_:_:)
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);
// dispatch/dispatch_group_create()
dispatch_group_t dispatch_group_create(void);
// dispatch/dispatch_group_enter(_:), dispatch_group_leave(_:)
void dispatch_group_enter(dispatch_group_t group);
void dispatch_group_leave(dispatch_group_t group);
// dispatch/dispatch_group_wait(_:_:)
intptr_t dispatch_group_wait(dispatch_group_t group, dispatch_time_t timeout);

// ---------------------------------------------------------------------------
// Darwin's C library, which the host's <time.h> lacks

// https://opensource.apple.com/source/Libc/Libc-1353.11.2/gen/clock_gettime.3.auto.html
// (clock_gettime_nsec_np; on Darwin clockid_t is an enum and CLOCK_UPTIME_RAW
// is _CLOCK_UPTIME_RAW, 8)
#define CLOCK_UPTIME_RAW ((clockid_t)8)
uint64_t clock_gettime_nsec_np(clockid_t clockId);
}  // extern "C"
