/* call_stack4(fn, argc, argv): calls the cdecl function fn with argc 32-bit
   arguments, the stack pointer at the call being 4 more than a multiple of
   16. A host built with another compiler keeps only 4-byte alignment, so a
   plug-in that relies on GCC's 16 bytes crashes here, in a test. */
	.intel_syntax noprefix
	.text
	.globl	_call_stack4
	.def	_call_stack4; .scl 2; .type 32; .endef
_call_stack4:
	push	ebp
	mov	ebp, esp
	push	esi
	push	edi
	mov	ecx, [ebp+12]
	mov	esi, [ebp+16]
	lea	eax, [ecx*4+16]
	mov	edx, esp
	sub	edx, eax
	and	edx, -16
	add	edx, 4
	mov	esp, edx
	mov	edi, esp
	cld
	rep movsd
	call	[ebp+8]
	lea	esp, [ebp-8]
	pop	edi
	pop	esi
	pop	ebp
	ret
