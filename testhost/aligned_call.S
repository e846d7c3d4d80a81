/* call_checked(PluginCall* c): calls the cdecl function c->fn with c->argc
   32-bit arguments from c->argv, the stack pointer at the call being 4 more
   than a multiple of 16. A host built with another compiler keeps only
   4-byte alignment, so a plug-in that relies on GCC's 16 bytes crashes
   here, in a test. Before the call ebx, esi, edi and ebp are loaded with
   the seeds in c; after it nothing of the plug-in's is trusted: the record
   is found again through the thread's TLS slot (fs:[plugin_call_slot],
   the innermost call of this thread; nested calls restore it), and what
   esp, the registers, the flags and the SSE and x87 control words came
   back as is stored for the C++ side to check. The thunk's own frame comes
   back from the record. Offsets follow struct PluginCall in aligned_call.h. */
	.intel_syntax noprefix
	.text
	.globl	_call_checked
	.def	_call_checked; .scl 2; .type 32; .endef
_call_checked:
	push	ebp
	mov	ebp, esp
	push	ebx
	push	esi
	push	edi
	mov	eax, [ebp+8]
	mov	ecx, [_plugin_call_slot]
	mov	edx, fs:[ecx]
	mov	[eax+16], edx		/* outer */
	mov	fs:[ecx], eax
	mov	[eax+60], ebp		/* host_ebp */
	stmxcsr	[eax+76]
	fnstcw	[eax+84]
	mov	ecx, [eax+4]
	mov	esi, [eax+8]
	lea	edx, [ecx*4+16]
	mov	edi, esp
	sub	edi, edx
	and	edi, -16
	add	edi, 4
	mov	esp, edi
	cld
	rep movsd
	mov	[eax+52], esp		/* esp_at_call */
	mov	ebx, [eax+20]
	mov	esi, [eax+24]
	mov	edi, [eax+28]
	mov	ebp, [eax+32]
	call	[eax]
	mov	ecx, [_plugin_call_slot]
	mov	ecx, fs:[ecx]
	mov	[ecx+64], eax
	mov	[ecx+68], edx
	mov	[ecx+56], esp		/* esp_after */
	mov	[ecx+36], ebx
	mov	[ecx+40], esi
	mov	[ecx+44], edi
	mov	[ecx+48], ebp
	pushfd
	pop	dword ptr [ecx+72]
	stmxcsr	[ecx+80]
	fnstcw	[ecx+86]
	cld
	mov	edx, [ecx+16]
	mov	eax, [_plugin_call_slot]
	mov	fs:[eax], edx
	mov	eax, [ecx+64]
	mov	ebp, [ecx+60]
	lea	esp, [ebp-12]
	pop	edi
	pop	esi
	pop	ebx
	pop	ebp
	ret
